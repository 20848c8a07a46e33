// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hoofdvenster.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolTip>
#include <QValidator>

#include <unordered_map>

#include "app/tabcontrol.h"
#include "app/updown.h"
#include "db/statements.h"
#include "engine/meaningterms.h"
#include "platform/controls.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/numbers.h"
#include "platform/waitcursor.h"
#include "platform/windowplacement.h"
#include "ui_hoofdvenster.h"

namespace kv {

namespace {

// Letters are shown and stored in upper case as they are typed; each
// character maps on its own so a box never grows past its one character.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (QChar& c : input)
            c = c.toUpper();
        return Acceptable;
    }
};

} // namespace

// The words found, one line each, read straight from the search's word list:
// a whole table goes in without a string per word, and a line becomes text
// only when the view draws or asks for it. Lines can be selected, not edited.
class FoundWordsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows words instead of what was listed, in one reset.
    void setWords(WordList&& words)
    {
        beginResetModel();
        words_ = std::move(words);
        meanings_.clear();
        endResetModel();
    }
    void clear() { setWords(WordList()); }

    std::string_view wordAt(int row) const { return words_.at(static_cast<std::size_t>(row)); }
    bool hasMeaning(int row) const { return meanings_.count(row) > 0; }
    // The meaning of the word of row, for its tool tip; the window reads it
    // when a tool tip is asked for. Empty: the word has none.
    void setMeaning(int row, const QString& meaning) { meanings_[row] = meaning; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(words_.size());
    }

    // The view asks for an index of every line when it lays the list out;
    // without the base class's two virtual calls per line a long list is quicker.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        return row >= 0 && static_cast<std::size_t>(row) < words_.size() && column == 0 && !parent.isValid() ? createIndex(row, 0)
                                                                                                             : QModelIndex();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const std::string_view word = words_.at(static_cast<std::size_t>(index.row()));
        if (role == Qt::ToolTipRole) {
            const auto meaning = meanings_.find(index.row());
            return meaning == meanings_.end() || meaning->second.isEmpty() ? QVariant() : QVariant(meaning->second);
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    WordList words_;
    std::unordered_map<int, QString> meanings_; // by row, as read
};

bool isMaintenanceSwitch(const QStringList& arguments)
{
    return arguments.size() > 1 && arguments.at(1) == QLatin1String("bever");
}

THoofdVenster::THoofdVenster(const QStringList& arguments)
    : ui_(std::make_unique<Ui::HoofdVenster>())
    , arguments_(arguments)
{
    // Before the controls exist, so each inherits the font as it is made
    // instead of every one being measured again afterwards.
    setFont(windowFont());
    ui_->setupUi(this);
    fitLabelsToText(this);
    resize(ui_->client->minimumWidth(), ui_->client->minimumHeight() + menuBar()->sizeHint().height());
    // Centred on the screen it starts on, frame included.
    new WindowPlacement(this, WindowPlacement::screenOf(this));
    // While a search or an add waits for the server the windows still repaint;
    // clicks and keys wait until it is done.
    database_.setWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });

    connectGuarded(ui_->HoofdTab, &TabControl::changed, this, [this] { HoofdTabChange(); });
    wireInputPage();

    gevondenModel_ = new FoundWordsModel(this);
    ui_->Gevonden->setModel(gevondenModel_);

    // Hovering a word shows its meaning; so does selecting it with the keys.
    ui_->Gevonden->viewport()->installEventFilter(this);
    connect(ui_->Gevonden->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        guarded([&] { lookUpMeaning(current); });
        const QString meaning = current.data(Qt::ToolTipRole).toString();
        if (meaning.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(ui_->Gevonden->viewport()->mapToGlobal(ui_->Gevonden->visualRect(current).bottomLeft()), meaning,
                               ui_->Gevonden);
    });

    wireMenus();
}

THoofdVenster::~THoofdVenster() = default;

bool THoofdVenster::eventFilter(QObject* watched, QEvent* event)
{
    // The list shows the tool tip; the meaning is read first, when it is asked for.
    if (watched == ui_->Gevonden->viewport() && event->type() == QEvent::ToolTip)
        guarded([&] { lookUpMeaning(ui_->Gevonden->indexAt(static_cast<QHelpEvent*>(event)->pos())); });
    return QMainWindow::eventFilter(watched, event);
}

void THoofdVenster::lookUpMeaning(const QModelIndex& index)
{
    if (!index.isValid() || !database_.isConnected() || gevondenModel_->hasMeaning(index.row()))
        return;
    const std::string_view word = gevondenModel_->wordAt(index.row());
    // A look-up that could not be made (another statement waits) is made
    // again at the next tool tip, not taken for "no meaning".
    meanings_.prefetch({word});
    if (const auto meaning = meanings_.known(word))
        gevondenModel_->setMeaning(index.row(), shortened(QString::fromStdString(*meaning), 300));
}

void THoofdVenster::wireInputPage()
{
    Tel = {ui_->Tel1, ui_->Tel2, ui_->Tel3, ui_->Tel4, ui_->Tel5, ui_->Tel6, ui_->Tel7, ui_->Tel8, ui_->Tel9, ui_->Tel10};
    Letter = {ui_->Letter1, ui_->Letter2, ui_->Letter3, ui_->Letter4, ui_->Letter5,
              ui_->Letter6, ui_->Letter7, ui_->Letter8, ui_->Letter9, ui_->Letter10};
    ui_->UpDown1->setAssociate(ui_->AantalLetters);

    auto* validator = new UpperCaseValidator(this);
    for (int i = 0; i < MaxLetters; ++i) {
        const int box = i + 1;
        Letter[i]->setValidator(validator);
        connectGuarded(Letter[i], &QLineEdit::textChanged, this, [this, box] { LetterChange(box); });
    }
    setTabOrder(ui_->HoofdTab->tabBar(), ui_->AantalLetters);

    connectGuarded(ui_->AantalLetters, &QLineEdit::textChanged, this, [this] { AantalLettersChange(); });
    connectGuarded(ui_->UpDown1, &UpDown::clicked, this, [this] { UpDown1Click(); });
    connectGuarded(ui_->ZoekKnop, &QPushButton::clicked, this, [this] { ZoekKnopClick(); });
}

void THoofdVenster::wireMenus()
{
    connectGuarded(ui_->Afsluiten1, &QAction::triggered, this, [this] { Afsluiten1Click(); });
    connectGuarded(ui_->Extra1, &QMenu::aboutToShow, this, [this] { Extra1Click(); });
    connectGuarded(ui_->Toevoegenindatabase1, &QAction::triggered, this, [this] { Toevoegenindatabase1Click(); });
    connectGuarded(ui_->Opties1, &QAction::triggered, this, [this] { Opties1Click(); });
    connectGuarded(ui_->UitgebreidZoeken1, &QAction::triggered, this, [this] { UitgebreidZoeken1Click(); });
    connectGuarded(ui_->HelpOnderwerpen1, &QAction::triggered, this, [this] { HelpOnderwerpen1Click(); });
    connectGuarded(ui_->Info1, &QAction::triggered, this, [this] { Info1Click(); });
}

void THoofdVenster::setWindows(QWidget* optiesForm, QWidget* add2db, QDialog* aboutBox)
{
    optiesForm_ = optiesForm;
    add2db_ = add2db;
    AboutBox_ = aboutBox;
}

void THoofdVenster::setExtendedSearch(std::function<QWidget*()> window)
{
    extendedSearch_ = std::move(window);
}

void THoofdVenster::UitgebreidZoeken1Click()
{
    if (!extendedSearchWindow_ && extendedSearch_)
        extendedSearchWindow_ = extendedSearch_();
    if (extendedSearchWindow_) {
        extendedSearchWindow_->show();
        extendedSearchWindow_->raise();
        extendedSearchWindow_->activateWindow();
    }
}

void THoofdVenster::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shownBefore_) {
        shownBefore_ = true;
        ui_->HoofdTab->tabBar()->setFocus(Qt::OtherFocusReason);
    }
}

void THoofdVenster::closeEvent(QCloseEvent* event)
{
    // While a dialog has the main window disabled, it cannot be closed.
    if (!isEnabled()) {
        event->ignore();
    } else {
        // The program ends with the main window, so the search window goes too.
        if (extendedSearchWindow_)
            extendedSearchWindow_->close();
        QMainWindow::closeEvent(event);
    }
}

void THoofdVenster::showPage(bool input)
{
    ui_->GroupBox1->setVisible(input);
    ui_->GroupBox2->setVisible(!input);
}

void THoofdVenster::HoofdTabChange()
{
    showPage(!ui_->GroupBox1->isVisibleTo(ui_->HoofdTab));
}

void THoofdVenster::Afsluiten1Click()
{
    close();
}

void THoofdVenster::Extra1Click()
{
    if (isMaintenanceSwitch(arguments_))
        ui_->Toevoegenindatabase1->setVisible(true);
}

void THoofdVenster::Opties1Click()
{
    setEnabled(false);
    if (optiesForm_)
        optiesForm_->show();
}

void THoofdVenster::Toevoegenindatabase1Click()
{
    if (add2db_)
        add2db_->show();
    setEnabled(false);
}

void THoofdVenster::HelpOnderwerpen1Click()
{
    HelpSystem& help = HelpSystem::instance();
    help.setHelpFile(QStringLiteral("kv.hlp"));
    help.command(HelpSystem::HelpFinder, 0);
}

void THoofdVenster::Info1Click()
{
    if (AboutBox_)
        AboutBox_->exec();
}

bool THoofdVenster::OpenDatabase()
{
    WordDatabase::OpenResult result;
    {
        const WaitCursor waiting;
        result = database_.OpenDatabase();
    }
    if (result == WordDatabase::OpenResult::Connected)
        return true;
    MessageBox::information(QString::fromStdString(database_.openFailureMessage(result)));
    return false;
}

void THoofdVenster::ZoekKnopClick()
{
    gevondenModel_->clear();
    ui_->HoofdTab->setTabIndex(1);
    showPage(false);

    if (!database_.isConnected() && !OpenDatabase())
        return;

    std::array<std::string, MaxLetters> letters;
    for (int i = 0; i < MaxLetters; ++i)
        letters[i] = Letter[i]->text().toStdString();
    letterCount_ = strictToInt(ui_->AantalLetters->text().toStdString());
    const std::string pattern = searchPattern(letters, letterCount_);

    WordList words;
    Outcome outcome;
    {
        const WaitCursor waiting;
        outcome = database_.search(pattern, words);
    }
    // One model reset for the whole list: no per-line relayout.
    gevondenModel_->setWords(std::move(words));
    if (!outcome.ok())
        MessageBox::information(QStringLiteral("Het zoeken is mislukt!\n%1").arg(QString::fromStdString(outcome.errorText)));
}

void THoofdVenster::SyncLetterBoxes()
{
    letterCount_ = lenientToInt(ui_->AantalLetters->text().toStdString());
    for (int box = 2; box <= MaxLetters; ++box) {
        if (letterCount_ >= box) {
            Letter[box - 1]->show();
            Tel[box - 1]->show();
        }
    }
    if (letterCount_ > MaxLetters) {
        letterCount_ = MaxLetters;
        ui_->AantalLetters->setText(QStringLiteral("10"));
    }
    for (int box = MaxLetters; box >= 3; --box) {
        if (letterCount_ < box) {
            Letter[box - 1]->hide();
            Tel[box - 1]->hide();
        }
    }
    if (letterCount_ < 2) {
        letterCount_ = 2;
        ui_->AantalLetters->setText(QStringLiteral("2"));
    }
}

void THoofdVenster::AantalLettersChange()
{
    SyncLetterBoxes();
}

void THoofdVenster::UpDown1Click()
{
    SyncLetterBoxes();
}

void THoofdVenster::LetterChange(int box)
{
    QWidget* next = nullptr;
    if (box == 1)
        next = Letter[1];
    else if (box < MaxLetters && letterCount_ > box)
        next = Letter[box];
    else if (box == MaxLetters)
        next = ui_->ZoekKnop;
    // Entering a box this way selects its letter, so the next one typed replaces it.
    if (next)
        next->setFocus(Qt::TabFocusReason);
}

} // namespace kv
