// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/uitgebreidzoeken.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "db/configuration.h"
#include "db/worddatabase.h"
#include "platform/controls.h"
#include "platform/registry.h"
#include "platform/windowplacement.h"
#include "ui_uitgebreidzoeken.h"

namespace kv {

// The words found, each with its first meaning line. Meanings of a pattern
// search are read when a row is first shown, a screenful at a time, so even
// the whole table lists at once.
class ResultsModel : public QAbstractTableModel {
public:
    // How many rows one look-up of meanings covers.
    static constexpr int MeaningBatch = 100;
    static constexpr int ShownMeaningLength = 120;

    explicit ResultsModel(Meanings& meanings, QObject* parent)
        : QAbstractTableModel(parent)
        , meanings_(meanings)
    { }

    // The columns: the word, its meaning, how common it is (a bar).
    enum Column { WordColumn, MeaningColumn, CommonColumn };

    void setHits(std::vector<MeaningHit>&& hits, bool meaningsKnown, std::vector<int> classes = {})
    {
        beginResetModel();
        rows_ = std::move(hits);
        known_.assign(rows_.size(), meaningsKnown);
        classes_ = std::move(classes);
        classes_.resize(rows_.size(), -1);
        endResetModel();
    }

    void setWords(const WordList& words)
    {
        std::vector<MeaningHit> hits(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            hits[i].word = std::string(words.at(i));
        setHits(std::move(hits), false);
    }

    void setFound(std::vector<FoundWord>&& found)
    {
        std::vector<MeaningHit> hits(found.size());
        std::vector<int> classes(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            hits[i].word = std::move(found[i].word);
            classes[i] = commonness(found[i].count);
        }
        setHits(std::move(hits), false, std::move(classes));
    }

    // How common the word of row is, 0..5; -1 when not known.
    int commonnessAt(int row) const { return classes_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == WordColumn  ? QStringLiteral("Woord")
            : section == CommonColumn ? QStringLiteral("Gangbaar")
                                      : QStringLiteral("Betekenis");
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const auto row = static_cast<std::size_t>(index.row());
        if (role == Qt::DisplayRole && index.column() == WordColumn)
            return QString::fromStdString(rows_[row].word).toUpper();
        if (index.column() == CommonColumn) {
            const int level = classes_[row];
            if (level < 0)
                return {};
            if (role == Qt::DecorationRole)
                return bar(level);
            if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
                return levelName(level);
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            const QString meaning = QString::fromStdString(meaningAt(row));
            return role == Qt::ToolTipRole ? meaning : shortened(meaning, ShownMeaningLength);
        }
        return {};
    }

    static QString levelName(int level)
    {
        static const char* const names[] = {
            "zeldzaam (niet geteld)", "zeldzaam", "gangbaar", "vrij gewoon", "gewoon", "zeer gewoon"};
        return QString::fromUtf8(names[std::clamp(level, 0, 5)]);
    }

private:
    // Five small blocks, level of them filled.
    static QPixmap bar(int level)
    {
        static QPixmap bars[6];
        QPixmap& p = bars[std::clamp(level, 0, 5)];
        if (p.isNull()) {
            p = QPixmap(5 * 6, 10);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            for (int i = 0; i < 5; ++i) {
                const QRect block(i * 6, 1, 4, 8);
                painter.setPen(QColor(90, 90, 90));
                painter.setBrush(i < level ? QColor(40, 120, 40) : QColor(Qt::transparent));
                painter.drawRect(block.adjusted(0, 0, -1, -1));
            }
        }
        return p;
    }

    const std::string& meaningAt(std::size_t row) const
    {
        if (!known_[row]) {
            const std::size_t end = std::min(rows_.size(), row + MeaningBatch);
            std::vector<std::string_view> words;
            for (std::size_t i = row; i < end; ++i)
                if (!known_[i])
                    words.push_back(rows_[i].word);
            meanings_.prefetch(words);
            // A row whose look-up did not happen stays unknown, to be asked
            // again when next drawn: the look-up is refused while another
            // statement is under way, and the window repaints meanwhile.
            for (std::size_t i = row; i < end; ++i) {
                if (!known_[i] && meanings_.knows(rows_[i].word)) {
                    rows_[i].meaning = meanings_.meaningOf(rows_[i].word);
                    known_[i] = true;
                }
            }
        }
        return rows_[row].meaning;
    }

    Meanings& meanings_;
    mutable std::vector<MeaningHit> rows_;
    mutable std::vector<bool> known_;
    std::vector<int> classes_;
};

namespace {

QString countText(std::size_t n)
{
    if (n == 0)
        return QStringLiteral("Geen woorden gevonden.");
    if (n == 1)
        return QStringLiteral("1 woord gevonden.");
    return QStringLiteral("%1 woorden gevonden.").arg(QLocale(QLocale::Dutch).toString(static_cast<qulonglong>(n)));
}

const QString MissingTables =
    QStringLiteral("De betekenissen staan niet in de database (voer 'kwisvinder-setup betekenissen' uit).");
const QString MissingSearchTable =
    QStringLiteral("De zoektabel ontbreekt in de database (voer 'kwisvinder-setup gangbaarheid' uit).");

QString failed(const std::string& why)
{
    return QStringLiteral("Het zoeken is mislukt!\n%1").arg(QString::fromStdString(why));
}

} // namespace

TUitgebreidZoeken::TUitgebreidZoeken(WordDatabase& database, std::function<QRect()> anchor, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , database_(database)
    , meanings_(database)
    , words_(database)
    , ui_(std::make_unique<Ui::TUitgebreidZoeken>())
{
    ui_->setupUi(this);
    setFont(windowFont());
    if (anchor)
        new WindowPlacement(this, std::move(anchor));
    model_ = new ResultsModel(meanings_, this);
    ui_->Resultaten->setModel(model_);
    ui_->Resultaten->header()->setStretchLastSection(false);
    ui_->Resultaten->header()->setSectionResizeMode(ResultsModel::MeaningColumn, QHeaderView::Stretch);
    ui_->Resultaten->setColumnWidth(ResultsModel::WordColumn, 110);
    ui_->Resultaten->setColumnWidth(ResultsModel::CommonColumn, 70);

    // The switch as the user left it; a hive that cannot be read leaves it off.
    try {
        ui_->IJEenVakje->setChecked(readIjOneBox());
    } catch (const RegistryError&) {
    }
    connect(ui_->IJEenVakje, &QCheckBox::toggled, this, [this](bool on) {
        // Not remembered when the hive cannot be written; the search goes on.
        try {
            writeIjOneBox(on);
        } catch (const RegistryError&) {
        }
        search();
    });
    connect(ui_->AlleenGangbaar, &QCheckBox::toggled, this, [this] { search(); });

    typingPause_ = new QTimer(this);
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(TypingPauseMs);
    connect(typingPause_, &QTimer::timeout, this, &TUitgebreidZoeken::search);
    for (QLineEdit* field : {ui_->Patroon, ui_->Omschrijving, ui_->Letters}) {
        connect(field, &QLineEdit::textChanged, typingPause_, qOverload<>(&QTimer::start));
        // Enter searches at once and goes to the list; Down goes there too.
        connect(field, &QLineEdit::returnPressed, this, [this] {
            typingPause_->stop();
            search();
            if (model_->rowCount() > 0)
                ui_->Resultaten->setFocus(Qt::OtherFocusReason);
        });
        field->installEventFilter(this);
    }
}

TUitgebreidZoeken::~TUitgebreidZoeken() = default;

bool TUitgebreidZoeken::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && model_->rowCount() > 0) {
        ui_->Resultaten->setFocus(Qt::OtherFocusReason);
        if (!ui_->Resultaten->currentIndex().isValid())
            ui_->Resultaten->setCurrentIndex(model_->index(0, 0));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TUitgebreidZoeken::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void TUitgebreidZoeken::showResult(const QString& text)
{
    ui_->Uitkomst->setText(text);
}

void TUitgebreidZoeken::search()
{
    // The main window's search may be waiting on the same connection (its
    // wait lets timers run): try again after the next pause.
    if (database_.isBusy()) {
        typingPause_->start();
        return;
    }
    WordQuery query;
    query.ijOneBox = ui_->IJEenVakje->isChecked();
    query.commonOnly = ui_->AlleenGangbaar->isChecked();
    query.pattern = parseSearchPattern(ui_->Patroon->text(), query.ijOneBox);
    query.letters = parseLetters(ui_->Letters->text());
    const WordPattern pattern = parseWordPattern(ui_->Patroon->text());
    const Clue clue = parseClue(ui_->Omschrijving->text());
    if (!query.pattern.ok || !query.letters.ok) {
        model_->setHits({}, true);
        showResult(!query.pattern.ok ? query.pattern.error : query.letters.error);
        return;
    }
    if (!query.any() && clue.empty()) {
        model_->setHits({}, true);
        showResult(ui_->Omschrijving->text().trimmed().isEmpty()
                       ? QStringLiteral("Typ een patroon, een omschrijving, letters of een combinatie.")
                       : QStringLiteral("In deze omschrijving staat geen woord om op te zoeken."));
        return;
    }
    if (!database_.isConnected()) {
        const WordDatabase::OpenResult result = database_.OpenDatabase();
        if (result != WordDatabase::OpenResult::Connected) {
            model_->setHits({}, true);
            showResult(QString::fromStdString(database_.openFailureMessage(result)));
            return;
        }
        meanings_.forget();
    }
    // Words written to kvls since, by whoever wrote them, are found too.
    words_.catchUp();

    if (clue.empty()) {
        WordSearchOutcome found = words_.search(query);
        switch (found.status) {
        case WordSearchOutcome::Status::TableMissing:
            // The plain pattern needs no table of ours.
            if (query.letters.empty && !query.ijOneBox && !query.commonOnly) {
                searchAsMainWindow(pattern);
                showResult(ui_->Uitkomst->text() + QLatin1Char(' ') + MissingSearchTable);
            } else {
                model_->setHits({}, true);
                showResult(MissingSearchTable);
            }
            return;
        case WordSearchOutcome::Status::Failed:
            model_->setHits({}, true);
            showResult(failed(found.error));
            return;
        case WordSearchOutcome::Status::Ok: break;
        }
        const std::size_t n = found.words.size();
        model_->setFound(std::move(found.words));
        QString text = countText(n);
        if (n > 0) {
            model_->data(model_->index(0, ResultsModel::MeaningColumn), Qt::DisplayRole); // learns whether the tables are there
            if (meanings_.tablesMissing())
                text += QLatin1Char(' ') + MissingTables;
        }
        showResult(text);
        return;
    }

    // The clue with the other parts: the plain pattern as before, anything
    // more through the search table's conditions.
    std::string filter;
    if (!query.letters.empty || query.ijOneBox || query.commonOnly)
        filter = wordQueryTable(query) + " WHERE TRUE" +
            wordQueryCondition(query, [this](std::string_view text) { return database_.escape(text); });
    MeaningSearch found = meanings_.search(pattern, clue, filter);
    switch (found.status) {
    case MeaningSearch::Status::TablesMissing:
        model_->setHits({}, true);
        showResult(filter.empty() ? MissingTables : MissingTables + QLatin1Char(' ') + MissingSearchTable);
        return;
    case MeaningSearch::Status::Failed:
        model_->setHits({}, true);
        showResult(failed(found.error));
        return;
    case MeaningSearch::Status::Ok: break;
    }
    QString text = countText(found.hits.size());
    if (found.hits.size() >= static_cast<std::size_t>(Meanings::MaxHits))
        text = QStringLiteral("De eerste %1 woorden; maak de omschrijving of het patroon nauwkeuriger.").arg(Meanings::MaxHits);
    std::vector<std::string> words;
    words.reserve(found.hits.size());
    for (const MeaningHit& hit : found.hits)
        words.push_back(hit.word);
    model_->setHits(std::move(found.hits), true, words_.commonnessOf(words));
    showResult(text);
}

void TUitgebreidZoeken::searchAsMainWindow(const WordPattern& pattern)
{
    WordList words;
    const StatementOutcome outcome = database_.search(pattern.like, words);
    model_->setWords(words);
    if (!outcome.ok) {
        showResult(failed(outcome.errorText));
        return;
    }
    QString text = countText(words.size());
    if (!words.empty()) {
        model_->data(model_->index(0, ResultsModel::MeaningColumn), Qt::DisplayRole);
        if (meanings_.tablesMissing())
            text += QLatin1Char(' ') + MissingTables;
    }
    showResult(text);
}

} // namespace kv
