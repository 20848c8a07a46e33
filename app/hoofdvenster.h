// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QStringList>

#include "db/worddatabase.h"
#include "engine/meanings.h"

class QDialog;
class QLabel;
class QLineEdit;
class QModelIndex;

namespace Ui {
class HoofdVenster;
}

namespace kv {

class FoundWordsModel;

// The main window: the count and the letter boxes on "&Invoer", the words
// found on "&Uitvoer", and the menus that open the other windows. Its
// controls come from its layout (hoofdvenster.ui).
class THoofdVenster : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int MaxLetters = 10;

    // arguments: the command line, whose first argument may be the maintenance switch.
    explicit THoofdVenster(const QStringList& arguments);
    ~THoofdVenster() override;

    // The secondary windows the menus open; set once at start-up.
    void setWindows(QWidget* optiesForm, QWidget* add2db, QDialog* aboutBox);
    // Makes (on first use) the "Uitgebreid zoeken" window that the Extra menu opens.
    void setExtendedSearch(std::function<QWidget*()> window);

    // The connection settings, the connected state and the connection,
    // shared with the dialogs.
    WordDatabase& database() { return database_; }

    // Opens the connection, showing why when it cannot; true when connected.
    bool OpenDatabase();
    // Shows exactly letterCount letter boxes, the count held in 2..10.
    void SyncLetterBoxes();

    int letterCount() const { return letterCount_; }

    // The handlers. Each may raise an error; the wiring shows it in the error box.
    void HoofdTabChange();
    void Afsluiten1Click();
    void Extra1Click();
    void Opties1Click();
    void Toevoegenindatabase1Click();
    void HelpOnderwerpen1Click();
    void Info1Click();
    void UitgebreidZoeken1Click();
    void ZoekKnopClick();
    void AantalLettersChange();
    void UpDown1Click();
    // Letter1Change .. Letter10Change: box is 1..10.
    void LetterChange(int box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void wireInputPage();
    void wireMenus();
    void showPage(bool input);
    // Reads the meaning of the word at index and gives it to the list, for its tool tip.
    void lookUpMeaning(const QModelIndex& index);

    std::unique_ptr<Ui::HoofdVenster> ui_;
    QStringList arguments_;
    WordDatabase database_;
    Meanings meanings_{database_}; // the tool tips of the words found
    int letterCount_ = 2;
    bool shownBefore_ = false;

    QWidget* optiesForm_ = nullptr;
    QWidget* add2db_ = nullptr;
    QDialog* AboutBox_ = nullptr;
    std::function<QWidget*()> extendedSearch_;
    QWidget* extendedSearchWindow_ = nullptr;

    // Tel1 .. Tel10 and Letter1 .. Letter10, by number less one.
    std::array<QLabel*, MaxLetters> Tel{};
    std::array<QLineEdit*, MaxLetters> Letter{};
    FoundWordsModel* gevondenModel_;
};

// True when the command line's first argument is the maintenance switch.
bool isMaintenanceSwitch(const QStringList& arguments);

} // namespace kv
