// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

class QCloseEvent;
class QShowEvent;

namespace Ui {
class Tadd2db;
}

namespace kv {

class WordDatabase;

// The add-word dialog of the maintenance mode: one word at a time, stored
// with its length in characters. The main window stays disabled while it is
// open, so it is a window of its own rather than a child of the main window
// (a disabled parent would disable it too).
// Its controls come from its layout (addtodb.ui).
class Tadd2db : public QDialog {
    Q_OBJECT
public:
    static constexpr int OuterWidth = 278;
    static constexpr int OuterHeight = 216;

    // database: where the words go; mainWindow: disabled while the dialog is
    // open, and the window it opens over and takes its font from;
    // openDatabase: the main window's, which shows why it cannot connect.
    Tadd2db(WordDatabase& database, QWidget& mainWindow, std::function<bool()> openDatabase);
    ~Tadd2db() override;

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
    std::unique_ptr<Ui::Tadd2db> ui_;
    WordDatabase& database_;
    QWidget& HoofdVenster;
    std::function<bool()> openDatabase_;
};

} // namespace kv
