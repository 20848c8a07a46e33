// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "ui_addtodb.h"

class QCloseEvent;
class QShowEvent;

namespace kv {

class WordDatabase;

// The add-word dialog of the maintenance mode: one word at a time, stored
// with its length in characters. The main window stays disabled while it is
// open, so it is a window of its own rather than a child of the main window
// (a disabled parent would disable it too).
// Its controls come from its layout (addtodb.ui).
class Tadd2db : public QDialog, private Ui::Tadd2db {
    Q_OBJECT
public:
    static constexpr int OuterWidth = 278;
    static constexpr int OuterHeight = 216;

    // database: where the words go; mainWindow: disabled while the dialog is
    // open, and the window it opens over and takes its font from.
    Tadd2db(WordDatabase& database, QWidget& mainWindow);

    // The handlers. Each may raise an error; the wiring shows it in the error box.
    void addWoordEbChange();
    void VoegToeBtClick();
    void AfsluitenBtClick();
    void FormClose();

    // Escape ends the dialog the way the close box does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    WordDatabase& database_;
    QWidget& HoofdVenster;
};

} // namespace kv
