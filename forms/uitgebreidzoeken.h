// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QRect>

#include <QWidget>

#include "db/meanings.h"
#include "db/wordsearch.h"

class QTimer;

namespace Ui {
class TUitgebreidZoeken;
}

namespace kv {

class WordDatabase;
class ResultsModel;

// "Uitgebreid zoeken": a whole-word pattern, a clue and the letters of an
// anagram together, each optional, searched as the user types; common words
// first. The switch "IJ als één vakje" is remembered in the hive. A window of its own beside the main window: it neither
// disables the main window nor waits for it. Failures show in its result
// line, never in a box, so typing is never interrupted.
class TUitgebreidZoeken : public QWidget {
    Q_OBJECT
public:
    // Quiet time after the last key before a search is sent.
    static constexpr int TypingPauseMs = 200;

    // anchor: what the window is centred on when first shown (the main
    // window's frame); none leaves the placing to the window system.
    explicit TUitgebreidZoeken(WordDatabase& database, std::function<QRect()> anchor = {}, QWidget* parent = nullptr);
    ~TUitgebreidZoeken() override;

    // Searches now for what the two fields hold (the timer calls this).
    void search();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showResult(const QString& text);

    // The pattern alone, in the main window's statement: without the search
    // table the window still lists what the main window would.
    void searchAsMainWindow(const WordPattern& pattern);

    WordDatabase& database_;
    Meanings meanings_;
    WordSearch words_;
    std::unique_ptr<Ui::TUitgebreidZoeken> ui_;
    ResultsModel* model_;
    QTimer* typingPause_;
};

} // namespace kv
