// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/uitgebreidzoeken.h"

#include <array>
#include <utility>

#include <QAbstractTableModel>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include "db/configuration.h"
#include "db/schema.h"
#include "engine/search.h"
#include "engine/searchdriver.h"
#include "platform/controls.h"
#include "platform/messagebox.h"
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
    void setHits(std::vector<Hit>&& hits, bool setApart = false)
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
                return shownWord(hit.word);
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
            // The list shows the start; the tool tip all of it (Qt wraps a long one).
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

    // The bar's blocks as tall as about half a line of font, drawn for the
    // screen's pixel ratio: fixed pixels are cut or blurred at a high DPI.
    void fitBar(const QFontMetrics& metrics, qreal pixelRatio)
    {
        blockHeight_ = std::max(8, metrics.height() / 2);
        pixelRatio_ = pixelRatio;
        for (QPixmap& p : bars_)
            p = QPixmap();
        if (rowCount() > 0)
            emit dataChanged(index(0, CommonColumn), index(rowCount() - 1, CommonColumn), {Qt::DecorationRole});
    }
    // The bar's width in device-independent pixels.
    int barWidth() const { return 5 * blockPitch() - blockGap(); }

private:
    int blockGap() const { return std::max(2, blockHeight_ / 4); }
    int blockPitch() const { return blockHeight_ / 2 + blockGap(); }

    // Five small blocks, level of them filled.
    QPixmap bar(int level) const
    {
        QPixmap& p = bars_[static_cast<std::size_t>(std::clamp(level, 0, 5))];
        if (p.isNull()) {
            const QSize size(barWidth(), blockHeight_ + 2);
            p = QPixmap(size * pixelRatio_);
            p.setDevicePixelRatio(pixelRatio_);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            for (int i = 0; i < 5; ++i) {
                const QRectF block(i * blockPitch() + 0.5, 1.5, blockHeight_ / 2 - 1, blockHeight_ - 1);
                painter.setPen(QColor(90, 90, 90));
                painter.setBrush(i < level ? QColor(40, 120, 40) : QColor(Qt::transparent));
                painter.drawRect(block);
            }
        }
        return p;
    }

    std::vector<Hit> rows_;
    bool setApart_ = false;
    int blockHeight_ = 8;
    qreal pixelRatio_ = 1.0;
    mutable std::array<QPixmap, 6> bars_;
};

namespace {

QString wordsText(std::size_t n)
{
    return n == 1 ? QStringLiteral("1 woord")
                  : QStringLiteral("%1 woorden").arg(QLocale(QLocale::Dutch).toString(static_cast<qulonglong>(n)));
}

// A screen reader takes a plain top-level widget for a "filler"; this one is
// a window of its own, named by its title.
QAccessibleInterface* accessibleWindow(const QString& key, QObject* object)
{
    if (key != QLatin1String(TUitgebreidZoeken::staticMetaObject.className()))
        return nullptr;
    auto* window = qobject_cast<TUitgebreidZoeken*>(object);
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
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
    static const bool announced = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(announced);
    setAccessibleName(windowTitle());
    // As the user last left it, within the screen.
    if (const std::optional<QSize> kept = KeptChoices::readSize(SearchWindowSizeValue)) {
        const QScreen* shownOn = screen();
        resize(shownOn ? kept->boundedTo(shownOn->availableGeometry().size()) : *kept);
    }
    if (anchor)
        new WindowPlacement(this, std::move(anchor), QSize(), WindowPlacement::Where::Beside);
    model_ = new ResultsModel(this);
    ui_->Resultaten->setModel(model_);
    ui_->Resultaten->header()->setStretchLastSection(false);
    ui_->Resultaten->header()->setSectionResizeMode(ResultsModel::MeaningColumn, QHeaderView::Stretch);
    fitColumns();

    driver_ = new SearchDriver([&engine] { return engine.paramsForOwnConnection(); }, this);
    driver_->onFinished([this](SearchResult&& result) { inLine([&] { showResult(std::move(result)); }); });
    // Rows scrolled into view meanwhile are asked for next.
    driver_->onMeanings([this] { lookUpShownMeanings(); });

    // The switches as the user left them; a hive that cannot be read leaves them off.
    ui_->IJEenVakje->setChecked(KeptChoices::readSwitch(IjOneBoxValue));
    ui_->AlleenGangbaar->setChecked(KeptChoices::readSwitch(CommonOnlyValue));
    connect(ui_->IJEenVakje, &QCheckBox::toggled, this, [this](bool on) {
        inLine([this, on] {
            keep(IjOneBoxValue, on);
            searchNow();
        });
    });
    connect(ui_->AlleenGangbaar, &QCheckBox::toggled, this, [this](bool on) {
        inLine([this, on] {
            keep(CommonOnlyValue, on);
            searchNow();
        });
    });

    typingPause_ = new QTimer(this);
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(TypingPauseMs);
    connect(typingPause_, &QTimer::timeout, this, &TUitgebreidZoeken::search);
    for (QLineEdit* field : {ui_->Patroon, ui_->Omschrijving, ui_->Letters}) {
        connect(field, &QLineEdit::textChanged, typingPause_, qOverload<>(&QTimer::start));
        // Enter searches at once and goes to the list; Down goes there too.
        connect(field, &QLineEdit::returnPressed, this, [this] {
            typingPause_->stop();
            inLine([this] { searchNow(true); });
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

void TUitgebreidZoeken::fitColumns()
{
    // From the font and the screen, not fixed pixels: at a high DPI a longest
    // word, the header and all five blocks of the bar still fit.
    QTreeView* view = ui_->Resultaten;
    const QFontMetrics metrics(view->font());
    model_->fitBar(metrics, view->devicePixelRatioF());
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 4;
    QHeaderView* header = view->header();
    view->setColumnWidth(ResultsModel::WordColumn,
                         std::max(header->sectionSizeHint(ResultsModel::WordColumn),
                                  metrics.horizontalAdvance(QString(LongestWord, u'W')) + margins));
    view->setColumnWidth(ResultsModel::CommonColumn,
                         std::max(header->sectionSizeHint(ResultsModel::CommonColumn), model_->barWidth() + margins));
}

void TUitgebreidZoeken::changeEvent(QEvent* event)
{
    // The first change comes from the constructor, before there is a list.
    if (event->type() == QEvent::FontChange && model_)
        fitColumns();
    QWidget::changeEvent(event);
}

void TUitgebreidZoeken::keep(std::string_view name, bool on)
{
    // Not kept when the hive cannot be written; the search goes on.
    const QString failed = kept_.writeSwitch(name, on);
    if (!failed.isEmpty())
        notice_ = failed;
}

void TUitgebreidZoeken::hideEvent(QHideEvent* event)
{
    // Closing is the moment the user has settled on a size; a failure here
    // has no line left to be shown in.
    if (!event->spontaneous())
        if (const QString failed = kept_.writeSize(SearchWindowSizeValue, size()); !failed.isEmpty())
            notice_ = failed;
    QWidget::hideEvent(event);
}

void TUitgebreidZoeken::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

template <typename Handler> void TUitgebreidZoeken::inLine(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        model_->setHits({});
        ui_->Uitkomst->setText(MessageBox::errorText(QString::fromUtf8(error.what())));
    }
}

void TUitgebreidZoeken::search()
{
    inLine([this] { searchNow(); });
}

void TUitgebreidZoeken::searchNow(bool thenList)
{
    listWhenFound_ = thenList;
    Query query;
    query.pattern = ui_->Patroon->text();
    query.clue = ui_->Omschrijving->text();
    query.letters = ui_->Letters->text();
    query.ijOneBox = ui_->IJEenVakje->isChecked();
    query.commonOnly = ui_->AlleenGangbaar->isChecked();
    driver_->start(query);
}

void TUitgebreidZoeken::showResult(SearchResult&& result)
{
    QString line = resultLine(result);
    if (const QString notice = std::exchange(notice_, QString()); !notice.isEmpty()) {
        // A hive that cannot be read is said by the line already; once is enough.
        const QString reason = notice.section(QStringLiteral(". "), 1, -1);
        if (reason.isEmpty() || !line.contains(reason))
            line += QLatin1Char('\n') + notice;
    }
    ui_->Uitkomst->setText(line);
    model_->setHits(std::move(result.hits), result.clue);
    meaningsDue_->start(0);
    if (std::exchange(listWhenFound_, false) && model_->rowCount() > 0)
        ui_->Resultaten->setFocus(Qt::OtherFocusReason);
}

void TUitgebreidZoeken::lookUpShownMeanings()
{
    inLine([this] { lookUpShownMeaningsNow(); });
}

void TUitgebreidZoeken::lookUpShownMeaningsNow()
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
    const MeaningCache& meanings = driver_->meanings();
    std::vector<std::string_view> words;
    for (int row : rows) {
        if (auto meaning = meanings.known(model_->wordAt(row)))
            model_->setMeaning(row, std::move(*meaning));
        else
            words.push_back(model_->wordAt(row));
    }
    // Refused while a search or look-up waits: asked again when it ends.
    if (!words.empty())
        driver_->lookUpMeanings(words);
}

} // namespace kv
