// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QRect>
#include <QWidget>

#include "forms/keptchoices.h"

class QTimer;

namespace Ui {
class TUitgebreidZoeken;
}

namespace kv {

class ResultsModel;
class SearchDriver;
class SearchEngine;
struct SearchResult;

// "Uitgebreid zoeken": a whole-word pattern, a clue and the letters of an
// anagram together, each optional, searched as the user types; common words
// first. Its two switches and its size are remembered in the hive. A window
// of its own beside the main window: it neither disables the main window nor
// waits for it. Failures show in its result line, never in a box, so typing
// is never interrupted. It hands what was typed to the engine and shows what
// comes back.
class TUitgebreidZoeken : public QWidget {
    Q_OBJECT
public:
    // Quiet time after the last key before a search is sent.
    static constexpr int TypingPauseMs = 200;

    // anchor: what the window is put beside when first shown (the main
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
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Runs an event handler's body; what it raises (a damaged hive, say) is
    // said in the result line, so typing goes on and the program stays.
    template <typename Handler> void inLine(Handler&& handler);
    // thenList: go to the list once words are found (Enter).
    void searchNow(bool thenList = false);
    // Reads the meanings of the rows in view that have none yet.
    void lookUpShownMeanings();
    void lookUpShownMeaningsNow();
    void showResult(SearchResult&& result);

    // Widths of the word and commonness columns from the font.
    void fitColumns();
    // Keeps a switch in the hive; a failure is said once, with the next result.
    void keep(std::string_view name, bool on);

    SearchEngine& engine_;
    // Searches on a connection of the window's own, never making a key wait.
    SearchDriver* driver_;
    bool listWhenFound_ = false;
    KeptChoices kept_;
    QString notice_; // shown after the next result line, then dropped
    std::unique_ptr<Ui::TUitgebreidZoeken> ui_;
    ResultsModel* model_ = nullptr;
    QTimer* typingPause_;
    QTimer* meaningsDue_;
};

} // namespace kv
