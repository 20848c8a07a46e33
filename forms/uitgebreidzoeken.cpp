// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/uitgebreidzoeken.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "db/configuration.h"
#include "engine/search.h"
#include "platform/controls.h"
#include "platform/registry.h"
#include "platform/windowplacement.h"
#include "ui_uitgebreidzoeken.h"

namespace kv {

// The words found, each with its meaning line and how common it is. It holds
// what it is given and reads nothing itself: the window gives it the
// meanings of rows as they come into view.
class ResultsModel : public QAbstractTableModel {
public:
    static constexpr int ShownMeaningLength = 120;

    using QAbstractTableModel::QAbstractTableModel;

    // The columns: the word, its meaning, how common it is (a bar).
    enum Column { WordColumn, MeaningColumn, CommonColumn };

    // setApart: the pattern's words after a clue's hits are shown in grey.
    void setHits(std::vector<Hit>&& hits, bool setApart)
    {
        beginResetModel();
        rows_ = std::move(hits);
        setApart_ = setApart;
        endResetModel();
    }

    // The rows from first up to end whose meaning has not been read.
    std::vector<int> withoutMeaning(int first, int end) const
    {
        std::vector<int> rows;
        for (int row = std::max(first, 0); row < std::min(end, rowCount()); ++row)
            if (!rows_[static_cast<std::size_t>(row)].meaningKnown)
                rows.push_back(row);
        return rows;
    }
    const std::string& wordAt(int row) const { return rows_.at(static_cast<std::size_t>(row)).word; }
    void setMeaning(int row, std::string meaning)
    {
        Hit& hit = rows_.at(static_cast<std::size_t>(row));
        hit.meaning = std::move(meaning);
        hit.meaningKnown = true;
        const QModelIndex cell = index(row, MeaningColumn);
        emit dataChanged(cell, cell);
    }

    // How common the word of row is, 0..5; -1 when not known.
    int commonnessAt(int row) const { return rows_.at(static_cast<std::size_t>(row)).commonness; }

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
        const Hit& hit = rows_[static_cast<std::size_t>(index.row())];
        const bool patternOnly = setApart_ && hit.group == Hit::Group::Pattern;
        if (role == Qt::ForegroundRole && patternOnly)
            return QColor(Qt::gray);
        if (index.column() == WordColumn) {
            if (role == Qt::DisplayRole)
                return QString::fromStdString(hit.word).toUpper();
            if (role == Qt::ToolTipRole && patternOnly)
                return QStringLiteral("Past bij het patroon, niet bij de omschrijving");
            if (role == Qt::ToolTipRole && !hit.inWordTable)
                return QStringLiteral("Niet in de woordenlijst: een naam of afkorting");
            if (role == Qt::FontRole && !hit.inWordTable) {
                QFont italic;
                italic.setItalic(true);
                return italic;
            }
        }
        if (index.column() == CommonColumn) {
            if (hit.commonness < 0)
                return {};
            if (role == Qt::DecorationRole)
                return bar(hit.commonness);
            if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
                return levelName(hit.commonness);
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            const QString meaning = QString::fromStdString(hit.meaning);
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

    std::vector<Hit> rows_;
    bool setApart_ = false;
};

namespace {

QString wordsText(std::size_t n)
{
    return n == 1 ? QStringLiteral("1 woord")
                  : QStringLiteral("%1 woorden").arg(QLocale(QLocale::Dutch).toString(static_cast<qulonglong>(n)));
}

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
const QString MissingClueData =
    QStringLiteral("De gegevens voor omschrijvingen ontbreken (voer 'kwisvinder-setup omschrijvingen' uit).");
const QString MissingSearchTable =
    QStringLiteral("De zoektabel ontbreekt in de database (voer 'kwisvinder-setup gangbaarheid' uit).");

} // namespace

QString TUitgebreidZoeken::resultLine(const SearchResult& result)
{
    QStringList parts;
    switch (result.status) {
    case SearchResult::Status::Stopped: return result.stopped;
    case SearchResult::Status::Failed:
        parts << QStringLiteral("Het zoeken is mislukt!\n%1").arg(QString::fromStdString(result.error));
        break;
    case SearchResult::Status::Missing: break;
    case SearchResult::Status::Found:
        if (result.cut)
            parts << QStringLiteral("De eerste %1 woorden; maak de omschrijving of het patroon nauwkeuriger.").arg(MaxClueHits);
        else if (result.clue && result.clueHits == 0 && !result.hits.empty())
            parts << QStringLiteral("Geen woorden bij de omschrijving; wel %1 bij het patroon (grijs), de gangbaarste eerst.")
                         .arg(wordsText(result.hits.size()));
        else if (result.clue && result.clueHits < result.hits.size())
            parts << QStringLiteral("%1 bij de omschrijving, daarna %2 bij het patroon (grijs).")
                         .arg(wordsText(result.clueHits), wordsText(result.hits.size() - result.clueHits));
        else
            parts << countText(result.hits.size());
        break;
    }
    if (result.meaningsMissing)
        parts << MissingTables;
    if (result.searchTableMissing)
        parts << MissingSearchTable;
    if (result.clueDataMissing)
        parts << MissingClueData;
    return parts.join(QLatin1Char(' '));
}

TUitgebreidZoeken::TUitgebreidZoeken(SearchEngine& engine, std::function<QRect()> anchor, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , engine_(engine)
    , ui_(std::make_unique<Ui::TUitgebreidZoeken>())
{
    ui_->setupUi(this);
    setFont(windowFont());
    if (anchor)
        new WindowPlacement(this, std::move(anchor));
    model_ = new ResultsModel(this);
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

    // Meanings of rows that come into view are read once the view has settled.
    meaningsDue_ = new QTimer(this);
    meaningsDue_->setSingleShot(true);
    connect(meaningsDue_, &QTimer::timeout, this, &TUitgebreidZoeken::lookUpShownMeanings);
    QScrollBar* scroll = ui_->Resultaten->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, meaningsDue_, [this] { meaningsDue_->start(0); });
    connect(scroll, &QScrollBar::rangeChanged, meaningsDue_, [this] { meaningsDue_->start(0); });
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

void TUitgebreidZoeken::search()
{
    // The main window's search may be waiting on the same connection (its
    // wait lets timers run): try again after the next pause.
    if (engine_.busy()) {
        typingPause_->start();
        return;
    }
    Query query;
    query.pattern = ui_->Patroon->text();
    query.clue = ui_->Omschrijving->text();
    query.letters = ui_->Letters->text();
    query.ijOneBox = ui_->IJEenVakje->isChecked();
    query.commonOnly = ui_->AlleenGangbaar->isChecked();
    SearchResult result = engine_.search(query);
    ui_->Uitkomst->setText(resultLine(result));
    model_->setHits(std::move(result.hits), result.clue);
    meaningsDue_->start(0);
}

void TUitgebreidZoeken::lookUpShownMeanings()
{
    QTreeView* view = ui_->Resultaten;
    if (model_->rowCount() == 0)
        return;
    const QModelIndex top = view->indexAt(QPoint(0, 0));
    const QModelIndex bottom = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : model_->rowCount() - 1;
    const std::vector<int> rows = model_->withoutMeaning(first, std::max(last + 1, first + static_cast<int>(MeaningBatch)));
    if (rows.empty())
        return;
    std::vector<std::string_view> words;
    for (int row : rows)
        words.push_back(model_->wordAt(row));
    Meanings& meanings = engine_.meanings();
    // Refused while another statement waits on the connection: asked again
    // after a pause, the rows meanwhile without a meaning, not marked as having none.
    if (meanings.prefetch(words).status == Outcome::Status::Busy) {
        meaningsDue_->start(TypingPauseMs);
        return;
    }
    for (int row : rows)
        if (auto meaning = meanings.known(model_->wordAt(row)))
            model_->setMeaning(row, std::move(*meaning));
}

} // namespace kv
