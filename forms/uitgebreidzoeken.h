// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QWidget>

#include "db/meanings.h"

class QTimer;

namespace Ui {
class TUitgebreidZoeken;
}

namespace kv {

class WordDatabase;
class ResultsModel;

// "Uitgebreid zoeken": a whole-word pattern and a clue together, searched as
// the user types. A window of its own beside the main window: it neither
// disables the main window nor waits for it. Failures show in its result
// line, never in a box, so typing is never interrupted.
class TUitgebreidZoeken : public QWidget {
    Q_OBJECT
public:
    // Quiet time after the last key before a search is sent.
    static constexpr int TypingPauseMs = 200;

    explicit TUitgebreidZoeken(WordDatabase& database, QWidget* parent = nullptr);
    ~TUitgebreidZoeken() override;

    // Searches now for what the two fields hold (the timer calls this).
    void search();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showResult(const QString& text);

    WordDatabase& database_;
    Meanings meanings_;
    std::unique_ptr<Ui::TUitgebreidZoeken> ui_;
    ResultsModel* model_;
    QTimer* typingPause_;
};

} // namespace kv
