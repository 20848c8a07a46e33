// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/uitgebreidzoeken.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include "db/worddatabase.h"
#include "platform/controls.h"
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

    void setHits(std::vector<MeaningHit>&& hits, bool meaningsKnown)
    {
        beginResetModel();
        rows_ = std::move(hits);
        known_.assign(rows_.size(), meaningsKnown);
        endResetModel();
    }

    void setWords(const WordList& words)
    {
        std::vector<MeaningHit> hits(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            hits[i].word = std::string(words.at(i));
        setHits(std::move(hits), false);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Woord") : QStringLiteral("Betekenis");
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const auto row = static_cast<std::size_t>(index.row());
        if (role == Qt::DisplayRole && index.column() == 0)
            return QString::fromStdString(rows_[row].word).toUpper();
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            const QString meaning = QString::fromStdString(meaningAt(row));
            return role == Qt::ToolTipRole ? meaning : shortened(meaning, ShownMeaningLength);
        }
        return {};
    }

private:
    const std::string& meaningAt(std::size_t row) const
    {
        if (!known_[row]) {
            const std::size_t end = std::min(rows_.size(), row + MeaningBatch);
            std::vector<std::string_view> words;
            for (std::size_t i = row; i < end; ++i)
                if (!known_[i])
                    words.push_back(rows_[i].word);
            meanings_.prefetch(words);
            for (std::size_t i = row; i < end; ++i) {
                if (!known_[i]) {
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

} // namespace

TUitgebreidZoeken::TUitgebreidZoeken(WordDatabase& database, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , database_(database)
    , meanings_(database)
    , ui_(std::make_unique<Ui::TUitgebreidZoeken>())
{
    ui_->setupUi(this);
    setFont(windowFont());
    model_ = new ResultsModel(meanings_, this);
    ui_->Resultaten->setModel(model_);
    ui_->Resultaten->header()->setStretchLastSection(true);
    ui_->Resultaten->setColumnWidth(0, 110);

    typingPause_ = new QTimer(this);
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(TypingPauseMs);
    connect(typingPause_, &QTimer::timeout, this, &TUitgebreidZoeken::search);
    for (QLineEdit* field : {ui_->Patroon, ui_->Omschrijving}) {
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
    const WordPattern pattern = parseWordPattern(ui_->Patroon->text());
    const Clue clue = parseClue(ui_->Omschrijving->text());
    if (!pattern.ok) {
        model_->setHits({}, true);
        showResult(pattern.error);
        return;
    }
    if (pattern.empty && clue.empty()) {
        model_->setHits({}, true);
        showResult(ui_->Omschrijving->text().trimmed().isEmpty()
                       ? QStringLiteral("Typ een patroon, een omschrijving of allebei.")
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

    if (clue.empty()) {
        // The main window's search for the same pattern, meanings beside it.
        WordList words;
        const StatementOutcome outcome = database_.search(pattern.like, words);
        model_->setWords(words);
        if (!outcome.ok) {
            showResult(QStringLiteral("Het zoeken is mislukt!\n%1").arg(QString::fromStdString(outcome.errorText)));
            return;
        }
        QString text = countText(words.size());
        if (!words.empty()) {
            model_->data(model_->index(0, 1), Qt::DisplayRole); // learns whether the tables are there
            if (meanings_.tablesMissing())
                text += QLatin1Char(' ') + MissingTables;
        }
        showResult(text);
        return;
    }

    MeaningSearch found = meanings_.search(pattern, clue);
    switch (found.status) {
    case MeaningSearch::Status::TablesMissing:
        model_->setHits({}, true);
        showResult(MissingTables);
        return;
    case MeaningSearch::Status::Failed:
        model_->setHits({}, true);
        showResult(QStringLiteral("Het zoeken is mislukt!\n%1").arg(QString::fromStdString(found.error)));
        return;
    case MeaningSearch::Status::Ok: break;
    }
    QString text = countText(found.hits.size());
    if (found.hits.size() >= static_cast<std::size_t>(Meanings::MaxHits))
        text = QStringLiteral("De eerste %1 woorden; maak de omschrijving of het patroon nauwkeuriger.").arg(Meanings::MaxHits);
    model_->setHits(std::move(found.hits), true);
    showResult(text);
}

} // namespace kv
