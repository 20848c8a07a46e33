// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QRect>
#include <QWidget>

class QTimer;

namespace Ui {
class TUitgebreidZoeken;
}

namespace kv {

class ResultsModel;
class SearchEngine;
struct SearchResult;

// "Uitgebreid zoeken": a whole-word pattern, a clue and the letters of an
// anagram together, each optional, searched as the user types; common words
// first. The switch "IJ als één vakje" is remembered in the hive. A window
// of its own beside the main window: it neither disables the main window nor
// waits for it. Failures show in its result line, never in a box, so typing
// is never interrupted. It hands what was typed to the engine and shows what
// comes back.
class TUitgebreidZoeken : public QWidget {
    Q_OBJECT
public:
    // Quiet time after the last key before a search is sent.
    static constexpr int TypingPauseMs = 200;

    // anchor: what the window is centred on when first shown (the main
    // window's frame); none leaves the placing to the window system.
    explicit TUitgebreidZoeken(SearchEngine& engine, std::function<QRect()> anchor = {}, QWidget* parent = nullptr);
    ~TUitgebreidZoeken() override;

    // Searches now for what the fields hold (the timer calls this).
    void search();

    // The result line for what a search came to.
    static QString resultLine(const SearchResult& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the meanings of the rows in view that have none yet.
    void lookUpShownMeanings();

    SearchEngine& engine_;
    std::unique_ptr<Ui::TUitgebreidZoeken> ui_;
    ResultsModel* model_;
    QTimer* typingPause_;
    QTimer* meaningsDue_;
};

} // namespace kv
