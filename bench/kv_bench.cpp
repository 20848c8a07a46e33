// SPDX-License-Identifier: GPL-3.0-or-later
// kv_bench: the program's search next to the least the client library needs
// for the same statement, on the Dutch word table as the setup tool imports
// it, on a synthetic table of a million words and on one of five million; the
// table layouts compared with EXPLAIN; start-up against a bare Qt window;
// memory for the whole table.
//
//   kv_bench [--smoke] [--runs N] [--words FILE] [--synthetic N] [--scale N]
//            [--scale-runs N] [--buffer-pool SIZE] [--start-runs N]
//            [--kept-layout-only] [--out FILE] [--startup-only] [--only PATTERN]
//
// --synthetic 0 and --scale 0 leave those tables out. --startup-only takes
// only the start-up figures, without a server or tables. --only rare (say)
// takes the program's figures for that pattern alone, e.g. for callgrind
// with --toggle-collect='*ProgramWindow::press*'.
//
// Prints a table and writes the same figures as JSON lines to --out. With
// --smoke it runs everything once on tiny tables and fails when the program
// lists anything other than the statement's rows.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/hoofdvenster.h"
#include "bench/benchtools.h"
#include "db/schema.h"
#include "db/statements.h"
#include "setup/wordrule.h"
#include "tests/support/privateserver.h"

namespace {

using kv::bench::Clock;
using kv::bench::median;
using kv::bench::msSince;

[[noreturn]] void fail(const std::string& message)
{
    throw std::runtime_error(message);
}

// ---- the patterns -----------------------------------------------------------

struct Pattern {
    const char* name;
    int count;
    std::array<std::string, 10> letters;
    std::string like() const { return kv::searchPattern(letters, count); }
};

const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> all{
        {"rare", 5, {"K", "", "A", "", "", "", "", "", "", ""}},
        {"first-letter", 10, {"A", "", "", "", "", "", "", "", "", ""}},
        {"last-letter", 10, {"", "", "", "", "", "", "", "", "", "S"}},
        {"open-10", 10, {}},
        {"open-5", 5, {}},
        {"whole-table", 2, {"%", ""}},
    };
    return all;
}

// The statement exactly as the program sends it.
std::string statementFor(const kv::Connection& connection, const std::string& like)
{
    return kv::searchStatement(like).text([&](std::string_view text) { return connection.escape(text); });
}

// ---- a plain client connection ------------------------------------------------

class Client {
public:
    Client(const QString& socket, const char* user, const char* password, const std::string& database = "kv")
    {
        kv::ConnectParams params;
        params.host = "localhost";
        params.user = user;
        params.password = password;
        params.database = database;
        params.socket = QFile::encodeName(socket).toStdString();
        // Loading a million rows takes statements far larger and longer than the program's.
        params.maxPacket = 0;
        params.deadline = std::chrono::milliseconds(0);
        params.ioTimeout = std::chrono::seconds(600);
        if (!connection_.connect(params))
            fail("connect: " + connection_.errorText());
    }

    const kv::Connection& get() const { return connection_; }

    void run(const std::string& sql)
    {
        if (!connection_.query(sql))
            fail(sql.substr(0, 200) + ": " + connection_.errorText());
    }

    // SQL NULL as the text "NULL".
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        const std::optional<kv::Rows> rows = connection_.queryRows(sql);
        if (!rows)
            fail(sql.substr(0, 200) + ": " + connection_.errorText());
        std::vector<std::vector<std::string>> out;
        for (const kv::Row& row : *rows) {
            std::vector<std::string> values;
            for (const std::optional<std::string>& value : row)
                values.push_back(value.value_or("NULL"));
            out.push_back(std::move(values));
        }
        return out;
    }

    // The floor: the statement, the result stored, every row fetched, freed.
    // Nothing converted, nothing shown. Returns the row count.
    unsigned long long bare(const std::string& statement)
    {
        kv::Result result;
        if (!connection_.query(statement, &result) || result.isNull())
            fail(statement + ": " + connection_.errorText());
        unsigned long long n = 0;
        while (result.next())
            ++n;
        return n;
    }

    // The words as the program must list them: server order, a..z upper-cased.
    QByteArray listing(const std::string& statement)
    {
        kv::WordList words;
        for (const auto& row : rows(statement))
            words.append(row[0] == "NULL" ? std::string() : row[0]);
        QByteArray all;
        for (std::size_t i = 0; i < words.size(); ++i) {
            all += QByteArray(words.at(i).data(), static_cast<qsizetype>(words.at(i).size()));
            all += '\n';
        }
        return all;
    }

private:
    kv::Connection connection_;
};

// ---- the synthetic words ------------------------------------------------------

std::vector<std::string> codePoints(const std::string& word)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < word.size();) {
        std::size_t n = 1;
        while (i + n < word.size() && (static_cast<unsigned char>(word[i + n]) & 0xC0) == 0x80)
            ++n;
        out.push_back(word.substr(i, n));
        i += n;
    }
    return out;
}

// A first-order Markov chain over the letters of the accepted words (in
// lower case), with a start and an end state, so letter frequencies, common
// pairs and word lengths follow the list. Fixed seed: every run the same words.
std::vector<std::string> syntheticWords(const std::vector<std::string>& training, std::size_t count)
{
    std::vector<std::string> symbols{""}; // 0: start and end
    std::map<std::string, int> index{{"", 0}};
    auto id = [&](const std::string& s) {
        auto [it, added] = index.emplace(s, static_cast<int>(symbols.size()));
        if (added)
            symbols.push_back(s);
        return it->second;
    };
    std::map<int, std::map<int, std::uint64_t>> counts;
    for (const std::string& word : training) {
        const std::string lower = QString::fromUtf8(word.data(), qsizetype(word.size())).toLower().toStdString();
        int previous = 0;
        for (const std::string& c : codePoints(lower)) {
            const int next = id(c);
            ++counts[previous][next];
            previous = next;
        }
        ++counts[previous][0];
    }
    struct Row {
        std::vector<int> next;
        std::vector<std::uint64_t> cumulative;
    };
    std::vector<Row> table(symbols.size());
    for (const auto& [from, to] : counts) {
        std::uint64_t sum = 0;
        for (const auto& [next, n] : to) {
            sum += n;
            table[from].next.push_back(next);
            table[from].cumulative.push_back(sum);
        }
    }

    std::mt19937_64 random(20240501);
    std::vector<std::string> words;
    words.reserve(count);
    while (words.size() < count) {
        std::string word;
        int length = 0;
        int state = 0;
        for (;;) {
            const Row& row = table[state];
            if (row.next.empty())
                break;
            const std::uint64_t pick = random() % row.cumulative.back();
            const auto at = std::upper_bound(row.cumulative.begin(), row.cumulative.end(), pick);
            state = row.next[at - row.cumulative.begin()];
            if (state == 0 || ++length > 10)
                break;
            word += symbols[state];
        }
        if (state == 0 && length >= 2 && length <= 10)
            words.push_back(std::move(word));
    }
    return words;
}

// ---- table layouts ------------------------------------------------------------

struct Layout {
    const char* name;
    const char* key; // replaces the key of WordTableSchema; nullptr: as it is
    bool dropsEqualWords; // a unique key: words equal under the collation are lost
    const char* rowFormat = nullptr; // ROW_FORMAT= added; nullptr: the server's default (DYNAMIC)
};

// "loaded" is the table as imported, with the layout of db/schema.h: the
// program's figures are taken on it. The others are copies of it made the
// same way each (one INSERT ... SELECT into an empty table, which InnoDB
// builds sorted), so they differ only in their keys, not in how full their
// pages are.
const std::vector<Layout>& layouts()
{
    static const std::vector<Layout> all{
        {"loaded", nullptr, false},
        {"secondary_key", "KEY woord (woord)", false},
        {"covering_key", nullptr, false},
        {"both_keys", "KEY woord (woord), KEY woord_alles (woord, lengte, veld3, veld4, veld5, veld6, veld7)", false},
        {"clustered_pk", "PRIMARY KEY (woord)", true},
        {"redundant", nullptr, false, "REDUNDANT"},
        {"compact", nullptr, false, "COMPACT"},
    };
    return all;
}

// The synthetic words repeat, as a chain's output does; the setup's import
// and the add-word dialog store a word once, which the table's key on
// "exact" holds to. Tables of repeats go without that key: no search reads it.
std::string createStatement(const std::string& table, const Layout& layout, bool repeats = false)
{
    std::string sql = kv::WordTableSchema;
    sql.replace(sql.find("CREATE TABLE kvls"), 17, "CREATE TABLE " + table);
    // The part of sql from the first from up to and with the next through.
    auto erase = [&sql](const std::string& from, const std::string& through) {
        const std::size_t at = sql.find(from);
        sql.erase(at, sql.find(through, at) + through.size() - at);
    };
    const bool ownPrimaryKey = layout.key && std::string(layout.key).find("PRIMARY KEY") != std::string::npos;
    if (repeats || ownPrimaryKey)
        erase("UNIQUE KEY exact", ", ");
    // A layout with a primary key of its own has no need of the invisible ones.
    if (ownPrimaryKey) {
        erase("id BIGINT", "INVISIBLE, ");
        erase("dubbel BOOL", "INVISIBLE, ");
        erase("exact VARBINARY", "INVISIBLE, ");
        erase("PRIMARY KEY (id)", ", ");
    }
    if (layout.key) {
        const std::size_t from = sql.find("KEY woord (");
        const std::size_t to = sql.find(')', from) + 1;
        sql.replace(from, to - from, layout.key);
    }
    if (layout.dropsEqualWords)
        sql.replace(sql.find("COLLATE utf8mb4_unicode_520_ci NULL"), 35, "COLLATE utf8mb4_unicode_520_ci NOT NULL");
    if (layout.rowFormat)
        sql += std::string(" ROW_FORMAT=") + layout.rowFormat;
    return sql;
}

// ---- the program, in this process ------------------------------------------------

class ProgramWindow : public QObject {
public:
    ProgramWindow()
        : window_({})
    {
        window_.show();
        count_ = child<QLineEdit>("AantalLetters");
        for (int i = 0; i < 10; ++i)
            letters_[i] = child<QLineEdit>(QStringLiteral("Letter%1").arg(i + 1));
        search_ = child<QPushButton>("ZoekKnop");
        list_ = child<QListView>("Gevonden");
        tabs_ = child<QTabBar>("tabBar");
        list_->viewport()->installEventFilter(this);
        // Only a paint after the list is filled counts: the window may paint
        // the empty list while it waits for the server.
        connect(list_->model(), &QAbstractItemModel::modelReset, this, [this] {
            paints_ = 0;
            firstPaint_.reset();
        });
        settle();
    }

    // Back on the input page with the boxes filled, as a user leaves it
    // before pressing the button; not timed.
    void prepare(const Pattern& p)
    {
        tabs_->setCurrentIndex(0);
        count_->setText(QString::number(p.count));
        for (int i = 0; i < 10; ++i)
            letters_[i]->setText(QString::fromStdString(p.letters[i]));
        settle();
    }

    // From the press of the button to the list filled, laid out and painted.
    double press()
    {
        paints_ = 0;
        firstPaint_.reset();
        const auto start = Clock::now();
        start_ = start;
        search_->click();
        clickMs_ = msSince(start);
        QElapsedTimer limit;
        limit.start();
        for (;;) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (paints_ > 0 && laidOut())
                break;
            if (limit.elapsed() > 10000)
                fail("the list was not shown within 10 s");
        }
        return msSince(start);
    }

    QByteArray listing() const
    {
        QAbstractItemModel* model = list_->model();
        QByteArray all;
        for (int row = 0; row < model->rowCount(); ++row) {
            all += model->index(row, 0).data().toString().toUtf8();
            all += '\n';
        }
        return all;
    }

    int rows() const { return list_->model()->rowCount(); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints_;
            if (!firstPaint_)
                firstPaint_ = msSince(start_);
        }
        return false;
    }

private:
    template <typename T> T* child(const QString& name)
    {
        T* c = window_.findChild<T*>(name);
        if (!c)
            fail("no child " + name.toStdString());
        return c;
    }

    bool laidOut() const
    {
        const int n = rows();
        return n == 0 || list_->visualRect(list_->model()->index(n - 1, 0)).isValid();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    kv::THoofdVenster window_;
    QLineEdit* count_ = nullptr;
    std::array<QLineEdit*, 10> letters_{};
    QPushButton* search_ = nullptr;
    QListView* list_ = nullptr;
    QTabBar* tabs_ = nullptr;
    int paints_ = 0;
    Clock::time_point start_;

public:
    // Where the last press spent its time (KV_BENCH_TRACE): until click()
    // returned, and until the filled list's first paint began.
    double clickMs_ = 0;
    std::optional<double> firstPaint_;
};

// ---- /proc -------------------------------------------------------------------------

long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

QString machine()
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly))
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("model name")) {
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
    QString memory;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QByteArray first = meminfo.readLine();
        memory = QStringLiteral("%1 GiB").arg(first.simplified().split(' ').value(1).toDouble() / 1048576.0, 0, 'f', 1);
    }
    return QStringLiteral("%1, %2 cores, %3").arg(cpu).arg(std::thread::hardware_concurrency()).arg(memory);
}

// ---- child processes -----------------------------------------------------------------

// Wall time of a program from start to exit; -1 when it failed.
double timeProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto start = Clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return msSince(start);
}

QString grepExpression(const std::string& like)
{
    QString expression;
    for (const QChar c : QString::fromStdString(like)) {
        if (c == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else if (c == QLatin1Char('%'))
            expression += QStringLiteral(".*");
        else
            expression += QRegularExpression::escape(c);
    }
    return expression;
}

// The memory probe, run as a child so nothing the benchmark itself holds
// counts: the idle main window, then the whole table listed.
int memoryProbe()
{
    ProgramWindow window;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const long idle = statusKb("VmRSS");
    {
        // Resets the peak to what is resident now.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const Pattern& whole = patterns().back();
    window.prepare(whole);
    window.press();
    const long peak = statusKb("VmHWM");
    const long after = statusKb("VmRSS");
    // The same search twice more: what stays must not grow with each.
    window.press();
    window.press();
    const long afterThird = statusKb("VmRSS");
    std::printf("{\"idle_rss_kb\":%ld,\"peak_kb\":%ld,\"after_rss_kb\":%ld,\"after_third_rss_kb\":%ld,\"rows\":%d}\n", idle, peak,
                after, afterThird, window.rows());
    return window.rows() > 0 ? 0 : 1;
}

// ---- the run ----------------------------------------------------------------------------

struct Settings {
    bool smoke = false;
    int runs = 9;
    int startRuns = 21;
    QString words = QStringLiteral("/usr/share/dict/dutch");
    std::size_t synthetic = 1000000;
    std::size_t scale = 5000000; // the large synthetic table; 0: none
    int scaleRuns = 3;
    QString only; // one pattern's program figures, e.g. under a profiler
    QString bufferPool = QStringLiteral("128M");
    QString out = QStringLiteral("kv_bench_results.jsonl");
    bool allLayouts = true; // else only the layout of db/schema.h
    bool startUpOnly = false;
};

class Bench {
public:
    explicit Bench(const Settings& s)
        : s_(s)
        , server_(serverOptions(s))
    { }

    int run();

private:
    static PrivateServer::Options serverOptions(const Settings& s)
    {
        PrivateServer::Options options;
        options.bufferPoolSize = s.bufferPool;
        // Room for loading a million rows in one transaction.
        options.logFileSize = s.smoke ? QStringLiteral("8M") : QStringLiteral("256M");
        options.generalLog = false;
        return options;
    }

    void record(const QJsonObject& fields)
    {
        out_.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
        out_.flush();
    }
    void say(const QString& text) { QTextStream(stdout) << text << Qt::endl; }

    void loadTables();
    void activate(const std::string& table);
    void waitUntilQuiet();
    void loadScaleTable(const std::vector<std::string>& training);
    void measureTable(const char* tableName, const QString& wordFile, bool allLayouts, int runs, int referenceRuns);
    void measureStartUp();
    void compareRowFormats(const char* tableName);
    void measureMemory();

    Settings s_;
    PrivateServer server_;
    QTemporaryDir work_;
    QFile out_;
    QString hive_;
    std::string active_; // the table now named kvls
    std::map<std::string, std::uint64_t> tableRows_;
    QString dutchFile_;
    QString syntheticFile_;
    QString scaleFile_;
    bool allSame_ = true;
    bool allMeasured_ = true;
};

void Bench::activate(const std::string& table)
{
    if (table == active_)
        return;
    Client admin(server_.socketPath(), "root", "");
    if (active_.empty())
        admin.run("RENAME TABLE kv." + table + " TO kv.kvls");
    else
        admin.run("RENAME TABLE kv.kvls TO kv." + active_ + ", kv." + table + " TO kv.kvls");
    active_ = table;
}

void Bench::loadTables()
{
    // The Dutch table as the run command makes it: the setup tool's import.
    dutchFile_ = s_.words;
    if (s_.smoke) {
        dutchFile_ = work_.filePath(QStringLiteral("woorden.txt"));
        QFile f(dutchFile_);
        f.open(QIODevice::WriteOnly);
        f.write("kaas\nklaar\nkraan\nknaap\nkwast\nideeën\nidee\nideé\nBob\nbob\nop\naa\nUi\nauto's\nappelboom\n"
                "aardappels\nstraten\nkrassen\nakkers\nbakker\nzeilboot\nwolken\nijsbeer\nIJssel\ncafé\ncafe\n"
                "kreeften\nlampen\nmuren\nnamen\nopen\npraat\nrozen\nsteen\ntafels\nuilen\nvissen\nwater\nzakken\n");
    }
    server_.createWordTable();
    const auto importStart = Clock::now();
    QProcess import;
    import.setProcessChannelMode(QProcess::MergedChannels);
    import.start(QStringLiteral(KV_SETUP_TOOL),
                 {QStringLiteral("import"), dutchFile_, QStringLiteral("--admin-socket"), server_.socketPath()});
    if (!import.waitForFinished(600000) || import.exitCode() != 0)
        fail("import failed: " + import.readAll().toStdString());
    const double importMs = msSince(importStart);
    say(QString::fromUtf8(import.readAll()).section(QLatin1Char('\n'), 0, 0).trimmed());
    server_.exec(QStringLiteral("RENAME TABLE kv.kvls TO kv.dutch_loaded"));
    record({{"record", "import"}, {"table", "dutch"}, {"ms", importMs}});

    // The words the import kept, to train the synthetic table on.
    std::vector<std::string> kept;
    {
        Client admin(server_.socketPath(), "root", "");
        for (const auto& row : admin.rows("SELECT woord FROM kv.dutch_loaded"))
            kept.push_back(row[0]);
    }
    const std::vector<std::string> synthetic = syntheticWords(kept, s_.smoke ? 2000 : s_.synthetic);
    syntheticFile_ = work_.filePath(QStringLiteral("synthetisch.txt"));
    {
        std::ofstream f(QFile::encodeName(syntheticFile_).toStdString());
        for (const std::string& w : synthetic)
            f << w << '\n';
    }

    Client admin(server_.socketPath(), "root", "");
    const auto synthStart = Clock::now();
    admin.run(createStatement("synthetic_loaded", layouts()[0], true));
    admin.run("START TRANSACTION");
    const std::size_t batch = 5000;
    for (std::size_t at = 0; at < synthetic.size(); at += batch) {
        std::string sql = "INSERT INTO synthetic_loaded VALUES ";
        for (std::size_t i = at; i < std::min(synthetic.size(), at + batch); ++i) {
            if (i > at)
                sql += ',';
            sql += "('" + synthetic[i] + "','" + std::to_string(kv::characterCount(synthetic[i])) +
                "','null','null','null','null','null')";
        }
        admin.run(sql);
    }
    admin.run("COMMIT");
    record({{"record", "import"}, {"table", "synthetic"}, {"ms", msSince(synthStart)}});

    // The other layouts, filled from the first in the same (insertion) order.
    for (const char* table : {"dutch", "synthetic"}) {
        if (synthetic.empty() && table == std::string("synthetic"))
            break;
        const std::string source = std::string(table) + "_loaded";
        tableRows_[table] = std::stoull(admin.rows("SELECT COUNT(*) FROM " + source)[0][0]);
        for (const Layout& layout : layouts()) {
            if (layout.name == std::string("loaded") || !s_.allLayouts)
                continue;
            const std::string name = std::string(table) + "_" + layout.name;
            admin.run(createStatement(name, layout, table == std::string("synthetic")));
            admin.run(std::string("INSERT ") + (layout.dropsEqualWords ? "IGNORE " : "") + "INTO " + name + " SELECT * FROM " +
                      source);
            // Fresh statistics, or the optimizer may misjudge a new table.
            admin.run("ANALYZE TABLE " + name);
        }
        admin.run("ANALYZE TABLE " + source);
    }
    if (s_.scale > 0)
        loadScaleTable(kept);
}

// The large synthetic table, built as a bulk load is: the rows read from a
// file into a table without its key, then the key built in one sorted pass
// (minutes faster than inserting into the key row by row). Its definition
// ends up that of db/schema.h. The same chain and seed as the synthetic
// table, so that table's words are the first million of these.
void Bench::loadScaleTable(const std::vector<std::string>& training)
{
    const std::size_t count = s_.smoke ? 5000 : s_.scale;
    const auto start = Clock::now();
    scaleFile_ = work_.filePath(QStringLiteral("schaal.txt"));
    const QString rowsFile = work_.filePath(QStringLiteral("schaal.tsv"));
    {
        const std::vector<std::string> words = syntheticWords(training, count);
        std::ofstream list(QFile::encodeName(scaleFile_).toStdString());
        std::ofstream rows(QFile::encodeName(rowsFile).toStdString());
        for (const std::string& w : words) {
            list << w << '\n';
            rows << w << '\t' << kv::characterCount(w) << "\tnull\tnull\tnull\tnull\tnull\n";
        }
    }
    const double generateMs = msSince(start);
    Client admin(server_.socketPath(), "root", "");
    std::string create = createStatement("scale_loaded", layouts()[0], true);
    const std::size_t key = create.find(", KEY woord (");
    const std::string keyDefinition = create.substr(key + 2, create.find(')', key) + 1 - key - 2);
    create.erase(key, create.find(')', key) + 1 - key);
    admin.run(create);
    admin.run("LOAD DATA INFILE '" + admin.get().escape(QFile::encodeName(rowsFile).toStdString()) + "'" +
              " INTO TABLE scale_loaded CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n'");
    admin.run("ALTER TABLE scale_loaded ADD " + keyDefinition);
    admin.run("ANALYZE TABLE scale_loaded");
    QFile::remove(rowsFile);
    tableRows_["scale"] = std::stoull(admin.rows("SELECT COUNT(*) FROM scale_loaded")[0][0]);
    say(QStringLiteral("Scale table: %1 words generated in %2 s, loaded and keyed in %3 s")
            .arg(tableRows_["scale"])
            .arg(generateMs / 1000, 0, 'f', 1)
            .arg((msSince(start) - generateMs) / 1000, 0, 'f', 1));
    record({{"record", "import"}, {"table", "scale"}, {"ms", msSince(start)}, {"generate_ms", generateMs}});
}

// After loading, InnoDB flushes pages and purges old row versions in the
// background for a while; figures taken meanwhile measure that instead.
void Bench::waitUntilQuiet()
{
    Client admin(server_.socketPath(), "root", "");
    auto status = [&](const char* name) {
        return std::stoll(admin
                              .rows(std::string("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                                "WHERE VARIABLE_NAME='") +
                                    name + "'")
                              .at(0)
                              .at(0));
    };
    const std::string dirtyLimit = admin.rows("SELECT @@GLOBAL.innodb_max_dirty_pages_pct").at(0).at(0);
    admin.run("SET GLOBAL innodb_max_dirty_pages_pct=0");
    const auto start = Clock::now();
    while (msSince(start) < 300000 && (status("INNODB_BUFFER_POOL_PAGES_DIRTY") > 0 || status("INNODB_HISTORY_LIST_LENGTH") > 0))
        QThread::msleep(200);
    admin.run("SET GLOBAL innodb_max_dirty_pages_pct=" + dirtyLimit);
    QThread::msleep(500);
    say(QStringLiteral("Server quiet after %1 s of flushing and purging.").arg(msSince(start) / 1000, 0, 'f', 1));
}

void Bench::measureTable(const char* tableName, const QString& wordFile, bool allLayouts, int runs, int referenceRuns)
{
    Client admin(server_.socketPath(), "root", "");
    Client floor(server_.socketPath(), "kvbench", "kvbench");
    const std::uint64_t tableRows = tableRows_[tableName];
    say(QStringLiteral("\nTable %1: %2 words").arg(QLatin1String(tableName)).arg(tableRows));

    // Each layout: rows, the floor and EXPLAIN per pattern.
    std::map<std::string, QByteArray> reference; // pattern -> listing on the program's layout
    std::map<std::string, std::map<std::string, QString>> layoutCells;
    for (const Layout& layout : layouts()) {
        if (!allLayouts && layout.name != std::string("loaded"))
            continue;
        const std::string table = std::string(tableName) + "_" + layout.name;
        activate(table);
        const std::uint64_t rows = std::stoull(admin.rows("SELECT COUNT(*) FROM kvls")[0][0]);
        const auto size = admin
                              .rows("SELECT DATA_LENGTH, INDEX_LENGTH FROM information_schema.TABLES "
                                    "WHERE TABLE_SCHEMA='kv' AND TABLE_NAME='kvls'")
                              .at(0);
        const double dataMb = std::stod(size[0]) / 1048576, indexMb = std::stod(size[1]) / 1048576;
        say(QStringLiteral("  %1: %2 rows, rows %3 MB, index %4 MB")
                .arg(QLatin1String(layout.name))
                .arg(rows)
                .arg(dataMb, 0, 'f', 1)
                .arg(indexMb, 0, 'f', 1));
        record({{"record", "table"},
                {"table", tableName},
                {"layout", layout.name},
                {"rows", qint64(rows)},
                {"data_mb", dataMb},
                {"index_mb", indexMb}});
        for (const Pattern& p : patterns()) {
            const std::string statement = statementFor(floor.get(), p.like());
            const auto plan = admin.rows("EXPLAIN " + statement);
            const auto& e = plan.at(0); // id select_type table type possible_keys key key_len ref rows Extra
            std::vector<double> times;
            unsigned long long found = floor.bare(statement);
            for (int r = 0; r < runs; ++r) {
                const auto start = Clock::now();
                found = floor.bare(statement);
                times.push_back(msSince(start));
            }
            const QByteArray listed = floor.listing(statement);
            bool same = true;
            if (!layout.dropsEqualWords) {
                auto [it, first] = reference.emplace(p.name, listed);
                same = first || it->second == listed;
                allSame_ = allSame_ && same;
            }
            const double ms = median(times);
            layoutCells[p.name][layout.name] =
                QStringLiteral("%1 ms %2/%3").arg(ms, 0, 'f', 1).arg(QString::fromStdString(e[3]), QString::fromStdString(e[9]));
            record({{"record", "layout"},
                    {"table", tableName},
                    {"layout", layout.name},
                    {"table_rows", qint64(rows)},
                    {"pattern", p.name},
                    {"like", QString::fromStdString(p.like())},
                    {"rows", qint64(found)},
                    {"floor_ms", ms},
                    {"same_as_first", same},
                    {"explain",
                     QJsonObject{{"type", QString::fromStdString(e[3])},
                                 {"key", QString::fromStdString(e[5])},
                                 {"rows", QString::fromStdString(e[8])},
                                 {"extra", QString::fromStdString(e[9])}}}});
        }
        if (layout.dropsEqualWords)
            say(QStringLiteral("  %1 keeps %2 of %3 words: it rejects words equal under the collation")
                    .arg(QLatin1String(layout.name))
                    .arg(rows)
                    .arg(tableRows));
    }
    say(QStringLiteral("  floor per layout (median ms, EXPLAIN type/Extra):"));
    for (const Pattern& p : patterns()) {
        QString line = QStringLiteral("    %1").arg(QLatin1String(p.name), -13);
        for (const Layout& layout : layouts())
            if (layoutCells[p.name].count(layout.name))
                line += QStringLiteral("  %1: %2").arg(QLatin1String(layout.name)).arg(layoutCells[p.name][layout.name], -30);
        say(line);
    }

    // The program on the layout of db/schema.h.
    activate(std::string(tableName) + "_loaded");
    ProgramWindow window;
    say(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8 %9")
            .arg(QStringLiteral("pattern"), -13)
            .arg(QStringLiteral("like"), -11)
            .arg(QStringLiteral("rows"), 7)
            .arg(QStringLiteral("floor ms"), 9)
            .arg(QStringLiteral("program"), 9)
            .arg(QStringLiteral("ratio"), 6)
            .arg(QStringLiteral("diff ms"), 8)
            .arg(QStringLiteral("grep ms"), 8)
            .arg(QStringLiteral("mariadb ms"), 11) +
        QStringLiteral(" same"));
    for (const Pattern& p : patterns()) {
        if (!s_.only.isEmpty() && s_.only != QLatin1String(p.name))
            continue;
        const std::string statement = statementFor(floor.get(), p.like());
        window.prepare(p);
        window.press(); // opens the connection the first time
        floor.bare(statement);
        std::vector<double> floorTimes, programTimes, clickTimes, paintTimes;
        unsigned long long rows = 0;
        // Taken in turns, so both see the same state of the caches.
        for (int r = 0; r < runs; ++r) {
            auto start = Clock::now();
            rows = floor.bare(statement);
            floorTimes.push_back(msSince(start));
            window.prepare(p);
            programTimes.push_back(window.press());
            clickTimes.push_back(window.clickMs_);
            paintTimes.push_back(window.firstPaint_.value_or(-1));
        }
        if (qEnvironmentVariableIsSet("KV_BENCH_TRACE")) {
            QString t;
            for (std::size_t i = 0; i < floorTimes.size(); ++i)
                t += QStringLiteral(" %1/%2").arg(floorTimes[i], 0, 'f', 1).arg(programTimes[i], 0, 'f', 1);
            say(QStringLiteral("    %1 floor/program:%2").arg(QLatin1String(p.name), t));
            say(QStringLiteral("    %1 median: click() returned %2 ms, list's first paint began %3 ms, done %4 ms")
                    .arg(QLatin1String(p.name))
                    .arg(median(clickTimes), 0, 'f', 2)
                    .arg(median(paintTimes), 0, 'f', 2)
                    .arg(median(programTimes), 0, 'f', 2));
        }
        const bool same = window.listing() == reference[p.name];
        allSame_ = allSame_ && same;

        // For reference: grep over the word list and the command-line client.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        std::vector<double> grepTimes, cliTimes;
        const QStringList grepArguments{QStringLiteral("-c"), QStringLiteral("-x"), QStringLiteral("-i"),
                                        grepExpression(p.like()), wordFile};
        const QStringList cliArguments{QStringLiteral("-N"),
                                       QStringLiteral("--socket=") + server_.socketPath(),
                                       QStringLiteral("-ukvbench"),
                                       QStringLiteral("-pkvbench"),
                                       QStringLiteral("--default-character-set=utf8mb4"),
                                       QStringLiteral("kv"),
                                       QStringLiteral("-e"),
                                       QString::fromStdString(statement)};
        for (int r = 0; r < referenceRuns; ++r) {
            // grep exits 1 when nothing matches; count it anyway. Its count
            // is read from a pipe: with its output on /dev/null GNU grep
            // stops at the first match, as with -q, and times next to nothing.
            QProcess grep;
            grep.setProcessEnvironment(env);
            const auto start = Clock::now();
            grep.start(QStringLiteral("grep"), grepArguments);
            grep.waitForFinished(60000);
            grep.readAllStandardOutput();
            grepTimes.push_back(grep.exitCode() <= 1 ? msSince(start) : -1);
            cliTimes.push_back(timeProcess(QStringLiteral("mariadb"), cliArguments, env));
        }
        QProcess count;
        count.setProcessEnvironment(env);
        count.start(QStringLiteral("grep"), grepArguments);
        count.waitForFinished(60000);
        const qint64 grepRows = count.readAll().trimmed().toLongLong();

        const double f = median(floorTimes), prog = median(programTimes);
        const double g = median(grepTimes), c = median(cliTimes);
        if (window.rows() != int(rows) || f <= 0 || prog <= 0)
            allMeasured_ = false;
        say(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                .arg(QLatin1String(p.name), -13)
                .arg(QString::fromStdString(p.like()), -11)
                .arg(rows, 7)
                .arg(f, 9, 'f', 2)
                .arg(prog, 9, 'f', 2)
                .arg(prog / f, 6, 'f', 2)
                .arg(prog - f, 8, 'f', 2)
                .arg(g, 8, 'f', 1)
                .arg(c, 11, 'f', 1)
                .arg(same ? QStringLiteral("yes") : QStringLiteral("NO")));
        record({{"record", "search"},
                {"table", tableName},
                {"table_rows", qint64(tableRows)},
                {"pattern", p.name},
                {"like", QString::fromStdString(p.like())},
                {"rows", qint64(rows)},
                {"runs", runs},
                {"floor_ms", f},
                {"program_ms", prog},
                {"ratio", prog / f},
                {"program_minus_floor_ms", prog - f},
                {"floor_min_ms", *std::min_element(floorTimes.begin(), floorTimes.end())},
                {"program_min_ms", *std::min_element(programTimes.begin(), programTimes.end())},
                {"grep_ms", g},
                {"grep_rows", grepRows},
                {"mariadb_cli_ms", c},
                {"same_rows", same}});
    }
}

// The row formats against today's layout, built alike, in pairs: each run
// takes every layout in turn, so a busy moment of the machine hits them all
// and the ratio of each run is fair where single figures scatter. Each copy
// is moved to a database of its own as "kvls", so the statement stays the
// program's exact text; the tables are gone from kv afterwards.
void Bench::compareRowFormats(const char* tableName)
{
    const std::vector<std::string> formats{"covering_key", "redundant", "compact"};
    Client admin(server_.socketPath(), "root", "");
    std::vector<std::unique_ptr<Client>> clients;
    for (const std::string& f : formats) {
        const std::string database = "layout_" + f;
        admin.run("CREATE DATABASE IF NOT EXISTS " + database);
        admin.run("DROP TABLE IF EXISTS " + database + ".kvls");
        admin.run("RENAME TABLE kv." + std::string(tableName) + "_" + f + " TO " + database + ".kvls");
        clients.push_back(std::make_unique<Client>(server_.socketPath(), "root", "", database));
    }
    say(QStringLiteral("\nRow formats on %1, in pairs (%2 runs): median of each run's ratio to covering_key, and the medians")
            .arg(QLatin1String(tableName))
            .arg(s_.runs));
    for (const Pattern& p : patterns()) {
        const std::string statement = statementFor(clients[0]->get(), p.like());
        std::vector<QByteArray> listings;
        for (auto& c : clients) {
            listings.push_back(c->listing(statement));
            c->bare(statement);
        }
        std::vector<std::vector<double>> times(formats.size());
        for (int r = 0; r < s_.runs; ++r)
            for (std::size_t i = 0; i < formats.size(); ++i) {
                // Rotating the order too, so none always runs first.
                const std::size_t at = (i + static_cast<std::size_t>(r)) % formats.size();
                const auto start = Clock::now();
                clients[at]->bare(statement);
                times[at].push_back(msSince(start));
            }
        QString line =
            QStringLiteral("    %1 covering_key %2 ms").arg(QLatin1String(p.name), -13).arg(median(times[0]), 0, 'f', 1);
        QJsonObject fields{{"record", "row_format"},
                           {"table", tableName},
                           {"pattern", p.name},
                           {"runs", s_.runs},
                           {"covering_key_ms", median(times[0])}};
        for (std::size_t i = 1; i < formats.size(); ++i) {
            std::vector<double> ratios;
            for (int r = 0; r < s_.runs; ++r)
                ratios.push_back(times[i][r] / times[0][r]);
            const bool same = listings[i] == listings[0];
            allSame_ = allSame_ && same;
            line += QStringLiteral("  %1 %2 ms, ratio %3%4")
                        .arg(QString::fromStdString(formats[i]))
                        .arg(median(times[i]), 0, 'f', 1)
                        .arg(median(ratios), 0, 'f', 2)
                        .arg(same ? QString() : QStringLiteral(" (rows DIFFER)"));
            fields.insert(QString::fromStdString(formats[i] + "_ms"), median(times[i]));
            fields.insert(QString::fromStdString(formats[i] + "_ratio"), median(ratios));
            fields.insert(QString::fromStdString(formats[i] + "_same"), same);
        }
        say(line);
        record(fields);
    }
}

void Bench::measureStartUp()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KWISVINDER_REGISTRY"), hive_);
    const int n = s_.smoke ? 1 : s_.startRuns;
    const QString program = QStringLiteral(KV_START_PROGRAM), minimal = QStringLiteral(KV_START_MINIMAL);
    const QStringList label{QStringLiteral("--label")};
    std::vector<double> programTimes, minimalTimes, labelTimes;
    timeProcess(program, {}, env);
    timeProcess(minimal, {}, env);
    // In turns, so a busy moment of the machine hits all three alike.
    for (int i = 0; i < n; ++i) {
        programTimes.push_back(timeProcess(program, {}, env));
        minimalTimes.push_back(timeProcess(minimal, {}, env));
        labelTimes.push_back(timeProcess(minimal, label, env));
    }
    const double p = median(programTimes), m = median(minimalTimes), l = median(labelTimes);
    if (p <= 0 || m <= 0 || l <= 0)
        allMeasured_ = false;
    say(QStringLiteral("\nStart-up to the main window shown (offscreen, median of %1): program %2 ms; bare Qt window "
                       "%3 ms, ratio %4; Qt window with one label %5 ms, ratio %6")
            .arg(n)
            .arg(p, 0, 'f', 1)
            .arg(m, 0, 'f', 1)
            .arg(p / m, 0, 'f', 2)
            .arg(l, 0, 'f', 1)
            .arg(p / l, 0, 'f', 2));
    record({{"record", "startup"},
            {"runs", n},
            {"program_ms", p},
            {"minimal_ms", m},
            {"ratio", p / m},
            {"minimal_label_ms", l},
            {"ratio_to_label", p / l}});
}

void Bench::measureMemory()
{
    activate("dutch_loaded");
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWISVINDER_REGISTRY"), hive_);
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-probe")});
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0) {
        allMeasured_ = false;
        say(QStringLiteral("\nMemory probe failed: ") + QString::fromUtf8(probe.readAllStandardError()));
        return;
    }
    const QJsonObject m = QJsonDocument::fromJson(probe.readAllStandardOutput().trimmed()).object();
    const double idle = m.value(QStringLiteral("idle_rss_kb")).toDouble() / 1024;
    const double peak = m.value(QStringLiteral("peak_kb")).toDouble() / 1024;
    const double after = m.value(QStringLiteral("after_rss_kb")).toDouble() / 1024;
    const double afterThird = m.value(QStringLiteral("after_third_rss_kb")).toDouble() / 1024;
    say(QStringLiteral("Memory, whole Dutch table listed (%1 rows): idle window %2 MB resident, peak %3 MB "
                       "(growth %4 MB), resident after %5 MB (growth %6 MB), after the third search %7 MB "
                       "(growth %8 MB)")
            .arg(m.value(QStringLiteral("rows")).toInt())
            .arg(idle, 0, 'f', 1)
            .arg(peak, 0, 'f', 1)
            .arg(peak - idle, 0, 'f', 1)
            .arg(after, 0, 'f', 1)
            .arg(after - idle, 0, 'f', 1)
            .arg(afterThird, 0, 'f', 1)
            .arg(afterThird - idle, 0, 'f', 1));
    QJsonObject fields = m;
    fields.insert(QStringLiteral("record"), QStringLiteral("memory"));
    fields.insert(QStringLiteral("peak_growth_mb"), peak - idle);
    fields.insert(QStringLiteral("retained_growth_mb"), after - idle);
    fields.insert(QStringLiteral("retained_growth_third_mb"), afterThird - idle);
    record(fields);
}

int Bench::run()
{
    out_.setFileName(s_.out);
    if (!out_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write " + s_.out.toStdString());

    // The same configuration either way; starting up does not reach the server.
    hive_ = work_.filePath(QStringLiteral("registry.reg"));
    PrivateServer::writeConfigurationHive(hive_, QStringLiteral("1"),
                                          {{QStringLiteral("1"), QStringLiteral("Bench"), QStringLiteral("localhost"),
                                            QStringLiteral("kvbench"), QStringLiteral("kvbench")}});
    qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive_));
    if (s_.startUpOnly) {
        say(QStringLiteral("Machine: %1; %2").arg(machine(), QSysInfo::prettyProductName()));
        measureStartUp();
        return allMeasured_ ? 0 : 1;
    }

    server_.start();
    server_.createUser(QStringLiteral("kvbench"), QStringLiteral("kvbench"));

    const QString version = server_.select(QStringLiteral("SELECT VERSION()")).value(0).value(0);
    say(QStringLiteral("Machine: %1; %2; MariaDB %3, innodb buffer pool %4; %5 runs per figure")
            .arg(machine(), QSysInfo::prettyProductName(), version, s_.bufferPool)
            .arg(s_.runs));
    record({{"record", "machine"},
            {"machine", machine()},
            {"os", QSysInfo::prettyProductName()},
            {"server", version},
            {"buffer_pool", s_.bufferPool},
            {"runs", s_.runs},
            {"smoke", s_.smoke}});

    loadTables();
    waitUntilQuiet();
    const int referenceRuns = s_.smoke ? 1 : 5;
    measureTable("dutch", dutchFile_, s_.allLayouts, s_.runs, referenceRuns);
    if (s_.synthetic > 0)
        measureTable("synthetic", syntheticFile_, s_.allLayouts, s_.runs, referenceRuns);
    if (!scaleFile_.isEmpty())
        measureTable("scale", scaleFile_, false, s_.smoke ? 1 : s_.scaleRuns, 1);
    if (s_.allLayouts) {
        compareRowFormats("dutch");
        if (s_.synthetic > 0)
            compareRowFormats("synthetic");
    }
    measureStartUp();
    measureMemory();
    say(QStringLiteral("\nFigures written to %1").arg(QFileInfo(out_).absoluteFilePath()));
    if (!allSame_)
        say(QStringLiteral("The program's list or a layout's rows differ from the statement's rows."));
    return allSame_ && allMeasured_ ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // The windowless platform's notes would only clutter the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(QLatin1String("propagateSizeHints")) &&
            !text.contains(QLatin1String("XDG_RUNTIME_DIR")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    try {
        if (arguments.contains(QStringLiteral("--memory-probe")))
            return memoryProbe();

        Settings s;
        for (int i = 1; i < arguments.size(); ++i) {
            const QString& a = arguments[i];
            auto value = [&] {
                if (i + 1 >= arguments.size())
                    fail("missing value after " + a.toStdString());
                return arguments[++i];
            };
            if (a == QLatin1String("--smoke")) {
                s.smoke = true;
                s.runs = 1;
                s.bufferPool = QStringLiteral("16M");
            } else if (a == QLatin1String("--runs"))
                s.runs = std::max(1, value().toInt());
            else if (a == QLatin1String("--start-runs"))
                s.startRuns = std::max(1, value().toInt());
            else if (a == QLatin1String("--words"))
                s.words = value();
            else if (a == QLatin1String("--synthetic"))
                s.synthetic = value().toULongLong();
            else if (a == QLatin1String("--scale"))
                s.scale = value().toULongLong();
            else if (a == QLatin1String("--only"))
                s.only = value();
            else if (a == QLatin1String("--scale-runs"))
                s.scaleRuns = std::max(1, value().toInt());
            else if (a == QLatin1String("--buffer-pool"))
                s.bufferPool = value();
            else if (a == QLatin1String("--startup-only"))
                s.startUpOnly = true;
            else if (a == QLatin1String("--kept-layout-only"))
                s.allLayouts = false;
            else if (a == QLatin1String("--out"))
                s.out = value();
            else {
                std::fprintf(stderr, "kv_bench: unknown argument %s\n", qPrintable(a));
                return 2;
            }
        }
        Bench bench(s);
        return bench.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_bench: %s\n", e.what());
        return 1;
    }
}
