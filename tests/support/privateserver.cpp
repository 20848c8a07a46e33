// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/privateserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "db/connection.h"
#include "db/schema.h"

namespace {

// The harness's own connections turn their logging off with this; it is the
// one statement of theirs that still reaches the general log.
const char* const QuietStatement = "SET SESSION sql_log_off=1";

// All harness errors leave through this one function, so every caller and test sees the same
// exception type, std::runtime_error, carrying the message.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Builds an SQL string literal by doubling each backslash and each single quote, then wrapping the
// result in single quotes; for example a\b'c becomes 'a\\b''c'.
QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Tests readiness by opening one stream connection to the Unix socket and closing it again; false
// when the path does not fit, no socket can be made, or nothing listens there yet.
bool socketAccepts(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Uses >= rather than > so at least one byte of the zero-initialised sun_path is left over as
    // the terminator.
    if (name.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// One root connection over the socket, closed on every path.
class RootSession {
public:
    // Keeps the caller's parameters but sets a ten-minute I/O timeout for this session; the quiet
    // statement runs first, so everything the session sends afterwards stays out of the general
    // log.
    RootSession(const QString& socket, kv::ConnectParams params)
    {
        params.ioTimeout = std::chrono::seconds(600);
        if (!connection_.connect(params))
            fail(QStringLiteral("cannot connect as root to %1: %2").arg(socket, QString::fromStdString(connection_.errorText())));
        run(QString::fromLatin1(QuietStatement));
    }

    // A failed query throws with the SQL and the server's error text; a null column value becomes
    // a null QString, so callers can tell it from an empty string.
    QList<QStringList> run(const QString& sql)
    {
        const std::optional<kv::Rows> rows = connection_.queryRows(sql.toStdString());
        if (!rows)
            fail(QStringLiteral("%1: %2").arg(sql, QString::fromStdString(connection_.errorText())));
        QList<QStringList> out;
        for (const kv::Row& row : *rows) {
            QStringList values;
            for (const std::optional<std::string>& value : row)
                values << (value ? QString::fromStdString(*value) : QString());
            out << values;
        }
        return out;
    }

private:
    kv::Connection connection_;
};

// Hands the folder and everything in it to a system user, as root.
void giveTo(const QString& directory, const QString& user)
{
    // getpwnam resolves the name to a uid and gid once; a null result means the account does not
    // exist, and that throws before anything changes owner.
    const passwd* pw = ::getpwnam(user.toLocal8Bit().constData());
    if (!pw)
        fail(QStringLiteral("system user %1 does not exist").arg(user));
    const std::filesystem::path root(QFile::encodeName(directory).toStdString());
    auto give = [&](const std::filesystem::path& path) {
        // lchown changes a symbolic link itself rather than its target, so a link inside the
        // folder cannot hand a file outside it to the user.
        if (::lchown(path.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            fail(QStringLiteral("cannot hand %1 to %2").arg(QString::fromStdString(path.string()), user));
    };
    // The root has to be handed over separately, because the recursive iterator yields only what
    // lies below it.
    give(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        give(entry.path());
}

} // namespace

PrivateServer::PrivateServer()
    : PrivateServer(Options())
{ }

// Only the folder and the paths are set up here; the data directory and the server appear later,
// in start().
PrivateServer::PrivateServer(const Options& options)
    : options_(options)
{
    // The socket path must fit in sun_path (108 bytes); a long TMPDIR would
    // not leave room, /tmp always does.
    QString base = QDir::tempPath();
    // The suffix "/kvsrv-XXXXXX/mysqld.sock" adds 25 characters, so a base of at most 60 gives a
    // socket path of at most 85, which fits the 108 bytes.
    if (base.size() > 60)
        base = QStringLiteral("/tmp");
    // QTemporaryDir fills in the XXXXXX and, by default, removes the folder and its contents when
    // it is destroyed.
    dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kvsrv-XXXXXX"));
    if (!dir_->isValid())
        fail(QStringLiteral("cannot create a temporary directory in %1: %2").arg(base, dir_->errorString()));
    dataDir_ = dir_->filePath(QStringLiteral("data"));
    socket_ = dir_->filePath(QStringLiteral("mysqld.sock"));
}

// The catch keeps an exception from escaping the destructor; if stop() could not end the server,
// kill() ends it. process_ is destroyed before dir_, so the server is gone before its folder is
// removed.
PrivateServer::~PrivateServer()
{
    try {
        stop();
    } catch (...) {
    }
    if (isRunning())
        kill();
}

// Tries the names in order, each on PATH first and then in the two system folders; the first one
// found wins, and if none is found it throws.
QString PrivateServer::findProgram(const QStringList& names)
{
    const QStringList fallback{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")};
    for (const QString& name : names) {
        QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            path = QStandardPaths::findExecutable(name, fallback);
        if (!path.isEmpty())
            return path;
    }
    fail(QStringLiteral("none of %1 found on PATH, in /usr/sbin or /usr/bin").arg(names.join(QStringLiteral(", "))));
}

namespace {

// Binds address:port (port 0: any); the port bound, or 0 when it is taken.
quint16 tryBind(const QString& address, quint16 port)
{
    // Only dotted IPv4 text is accepted. The socket is closed before returning, so the port is
    // reserved only while this runs.
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &in.sin_addr) != 1)
        fail(QStringLiteral("%1 is no IPv4 address").arg(address));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail(QStringLiteral("socket() failed"));
    socklen_t length = sizeof in;
    // With port 0 the kernel picks a free port, and getsockname reads back which one; a failed
    // bind, for example when the port is taken, gives 0.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) == 0;
    ::close(fd);
    return bound ? ntohs(in.sin_port) : 0;
}

} // namespace

quint16 PrivateServer::freePort(const QStringList& addresses)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 port = tryBind(addresses.value(0, QStringLiteral("127.0.0.1")), 0);
        if (port != 0 &&
            std::all_of(addresses.begin(), addresses.end(), [&](const QString& a) { return tryBind(a, port) == port; }))
            return port;
    }
    fail(QStringLiteral("no port free on %1").arg(addresses.join(QStringLiteral(", "))));
}

// What the bootstrap and the server must agree on: the data, the InnoDB
// files' sizes, where temporary files go, who runs it.
QStringList PrivateServer::sharedArguments() const
{
    // --no-defaults has to stay the first option, which is why --user is inserted at index 1
    // rather than at the front.
    QStringList arguments{
        QStringLiteral("--no-defaults"),
        QStringLiteral("--datadir=") + dataDir_,
        QStringLiteral("--skip-name-resolve"),
        QStringLiteral("--innodb-buffer-pool-size=") + options_.bufferPoolSize,
        QStringLiteral("--innodb-log-file-size=") + options_.logFileSize,
        QStringLiteral("--innodb-use-native-aio=0"),
        // The bootstrap's temporary tables go by process id; in a shared /tmp
        // two bootstraps in different pid namespaces can meet.
        QStringLiteral("--tmpdir=") + dir_->path(),
    };
    // Under root the server is told to run as root explicitly, because without --user it refuses
    // to run as root.
    if (::geteuid() == 0)
        arguments.insert(1, QStringLiteral("--user=root"));
    return arguments;
}

void PrivateServer::install()
{
    // Without installation only an empty data directory is made. installed_ is set either way, so
    // start() never repeats this step.
    if (!options_.install) {
        if (!QDir().mkpath(dataDir_))
            fail(QStringLiteral("cannot create %1").arg(dataDir_));
        installed_ = true;
        return;
    }
    // No host name lookup: a machine without /etc/hosts or DNS can still run
    // the tests. --force skips the script's own check that this host's name
    // resolves; the accounts are made for IP addresses and "localhost", and
    // the server resolves nothing either.
    const QStringList arguments = sharedArguments() << QStringLiteral("--auth-root-authentication-method=normal")
                                                    << QStringLiteral("--force") << QStringLiteral("--skip-test-db");

    QProcess process;
    // The two output channels are merged, so readAll() below returns everything the installer
    // printed, whichever channel it used.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_->path());
    process.start(findProgram({QStringLiteral("mariadb-install-db"), QStringLiteral("mysql_install_db")}), arguments);
    // Allows 180 s. On a timeout or a failing exit the process is killed and waited for before its
    // output is read, so the message holds the whole output.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        fail(QStringLiteral("mariadb-install-db failed: %1").arg(QString::fromLocal8Bit(process.readAll())));
    }
    installed_ = true;
}

QString PrivateServer::runAs() const
{
    if (::geteuid() != 0)
        return QString();
    return options_.systemUser.isEmpty() ? QStringLiteral("root") : options_.systemUser;
}

// Returns false with a reason instead of throwing, so start() can retry on a fresh port; the
// general log, the error log and the pid file all go into the private folder.
bool PrivateServer::launch(QString& why)
{
    QStringList arguments = sharedArguments()
        << QStringLiteral("--socket=") + socket_ << QStringLiteral("--port=%1").arg(port_)
        << QStringLiteral("--bind-address=") + options_.address << QStringLiteral("--skip-log-bin")
        << QStringLiteral("--character-set-server=utf8mb4") << QStringLiteral("--collation-server=utf8mb4_unicode_520_ci")
        << QStringLiteral("--general-log=%1").arg(options_.generalLog ? 1 : 0)
        << QStringLiteral("--general-log-file=") + dir_->filePath(QStringLiteral("general.log"))
        << QStringLiteral("--log-error=") + dir_->filePath(QStringLiteral("error.log"))
        << QStringLiteral("--pid-file=") + dir_->filePath(QStringLiteral("mysqld.pid"));
    // The test's own options come after the harness's, so they can override the defaults set
    // above.
    arguments += options_.arguments;
    // The bootstrap ran as root; the server may run as another user the test names.
    if (const QString user = runAs(); !user.isEmpty()) {
        // The root --user option from sharedArguments is swapped for the chosen user, still at
        // index 1 behind --no-defaults; the folder changes owner only when that user is not root.
        arguments.removeAll(QStringLiteral("--user=root"));
        arguments.insert(1, QStringLiteral("--user=") + user);
        if (user != QLatin1String("root"))
            giveTo(dir_->path(), user);
    }

    // Each launch gets a new QProcess; stop() and kill() reset the previous one.
    process_ = std::make_unique<QProcess>();
    // What it prints before its error log is open goes beside that log.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the console output of earlier starts across restarts.
    process_->setStandardOutputFile(dir_->filePath(QStringLiteral("console.log")), QIODevice::Append);
    process_->setWorkingDirectory(dir_->path());
    // A test program that crashes or is timed out must not leave its server behind.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(findProgram({QStringLiteral("mariadbd"), QStringLiteral("mysqld")}), arguments);
    if (!process_->waitForStarted(10000)) {
        why = QStringLiteral("mariadbd did not start: %1").arg(process_->errorString());
        return false;
    }

    // A node that joins a cluster opens its socket only once the state
    // transfer is done.
    const QDeadlineTimer deadline(90000);
    // The loop checks for an exit before each socket probe, so a crash during start-up is reported
    // straight away with the error log, rather than after the full 90 s; it polls every 50 ms.
    while (!deadline.hasExpired()) {
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(0)) {
            why = QStringLiteral("mariadbd exited during start-up:\n%1").arg(errorLogTail());
            return false;
        }
        if (socketAccepts(socket_))
            return true;
        QThread::msleep(50);
    }
    why = QStringLiteral("mariadbd did not accept connections on %1 within 90 s:\n%2").arg(socket_, errorLogTail());
    // A server that is still starting is killed, so a retry or the destructor does not find a
    // half-started process.
    kill();
    return false;
}

void PrivateServer::start()
{
    if (isRunning())
        return;
    if (!installed_)
        install();

    // The loopback port is only reserved while we probe it; should another
    // program take it before the server binds it, try a fresh one. After the
    // first start the port stays, as the client library has read it by then.
    const int attempts = everStarted_ || options_.port != 0 ? 1 : 3;
    QString why;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // After the first successful start, port_ is no longer redrawn, so restart() comes back on
        // the same port.
        if (options_.port != 0)
            port_ = options_.port;
        else if (!everStarted_)
            port_ = freePort({options_.address});
        if (launch(why)) {
            everStarted_ = true;
            exportClientDefaults();
            return;
        }
    }
    // Only the reason from the last attempt is reported.
    fail(why);
}

// SIGSTOP goes straight to the pid because QProcess has no way to suspend a process; it does
// nothing when no server is running.
void PrivateServer::pause()
{
    if (isRunning())
        ::kill(static_cast<pid_t>(process_->processId()), SIGSTOP);
}

void PrivateServer::resume()
{
    if (isRunning())
        ::kill(static_cast<pid_t>(process_->processId()), SIGCONT);
}

void PrivateServer::stop()
{
    if (!process_)
        return;
    // A stopped process cannot act on SIGTERM until it is continued, so without this the 60 s wait
    // below would always run out.
    resume();
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate(); // SIGTERM: mariadbd shuts down cleanly
        if (!process_->waitForFinished(60000)) {
            process_->kill();
            process_->waitForFinished();
        }
    }
    // Resetting makes isRunning() false and lets the next start() create a new process.
    process_.reset();
}

void PrivateServer::kill()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
    process_.reset();
}

// The folder, the installed data and port_ all remain, so the server comes back on the same data
// and address.
void PrivateServer::restart()
{
    stop();
    start();
}

bool PrivateServer::isRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

QString PrivateServer::socketPath() const
{
    return socket_;
}

// Unlike RootSession, this connection does not send the quiet statement, so what it sends shows up
// in generalLog().
std::unique_ptr<kv::Connection> PrivateServer::rootConnection(const std::string& database) const
{
    auto c = std::make_unique<kv::Connection>();
    kv::ConnectParams params = rootParams();
    params.database = database;
    if (!c->connect(params))
        throw std::runtime_error("root cannot connect: " + c->errorText());
    return c;
}

QString PrivateServer::address() const
{
    return options_.address;
}

kv::ConnectParams PrivateServer::rootParams() const
{
    kv::ConnectParams params;
    // With the host "localhost" the client library connects over the Unix socket named below
    // instead of over TCP.
    params.host = "localhost";
    params.user = "root";
    params.socket = QFile::encodeName(socket_).toStdString();
    params.maxPacket = 0;
    params.deadline = std::chrono::milliseconds(0);
    return params;
}

quint16 PrivateServer::port() const
{
    return port_;
}

QString PrivateServer::directory() const
{
    return dir_->path();
}

void PrivateServer::exportClientDefaults() const
{
    qputenv("MYSQL_UNIX_PORT", QFile::encodeName(socket_));
    qputenv("MYSQL_TCP_PORT", QByteArray::number(port_));
}

// The log is not truncated; this only records its current size in bytes (0 when there is no file
// yet), and generalLog() reads from that offset.
void PrivateServer::clearGeneralLog()
{
    logMark_ = QFileInfo(dir_->filePath(QStringLiteral("general.log"))).size();
}

QStringList PrivateServer::generalLog() const
{
    QFile file(dir_->filePath(QStringLiteral("general.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only what the server has written since the last clearGeneralLog() is read.
    file.seek(logMark_);
    const QString text = QString::fromUtf8(file.readAll());

    // "<yymmdd hh:mm:ss or nothing>\t<id> <Command>\t<argument>"; a statement
    // spanning several lines continues on lines without that prefix.
    static const QRegularExpression entry(
        QStringLiteral("^(?:\\d{6}\\s+\\d{1,2}:\\d{2}:\\d{2})?\\t+\\s*\\d+\\s([A-Za-z][A-Za-z ]*)\\t(.*)$"));
    // These lines come from the header the server writes when it opens the log; they are not
    // statements, so they end any statement that spans several lines.
    static const QRegularExpression banner(QStringLiteral("(, Version: .*started with:$|^Tcp port: |^Time\\s+Id\\s+Command)"));

    QStringList statements;
    // Records whether the most recent entry was a Query, so that lines without a prefix are
    // attached to it.
    bool inQuery = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Text ending in a newline splits into a last element that is empty; skipping it keeps a
        // stray newline off the last statement.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch()) {
            // For example, "\t\t   12 Query\tSELECT 1" captures "Query" and "SELECT 1", while a
            // Connect or Quit entry resets inQuery.
            inQuery = match.captured(1) == QLatin1String("Query");
            if (inQuery)
                statements << match.captured(2);
        } else if (banner.match(line).hasMatch()) {
            inQuery = false;
        } else if (inQuery) {
            // statements is never empty here, because inQuery becomes true only right after a
            // statement is appended.
            statements.last() += QLatin1Char('\n') + line;
        }
    }
    // Each harness session logs exactly this one statement, so removing every copy of it leaves
    // only the statements of the code under test.
    statements.removeAll(QString::fromLatin1(QuietStatement));
    return statements;
}

void PrivateServer::exec(const QString& sql)
{
    // Each call opens and closes its own connection, so session state such as USE does not carry
    // over between calls.
    RootSession(socket_, rootParams()).run(sql);
}

QList<QStringList> PrivateServer::select(const QString& sql)
{
    return RootSession(socket_, rootParams()).run(sql);
}

void PrivateServer::createWordTable()
{
    // All steps run on one session, because the schema statement relies on the earlier USE kv.
    RootSession session(socket_, rootParams());
    session.run(QStringLiteral("DROP DATABASE IF EXISTS kv"));
    session.run(QStringLiteral("CREATE DATABASE kv CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci"));
    session.run(QStringLiteral("USE kv"));
    session.run(QString::fromUtf8(kv::WordTableSchema));
}

// All inserts share one session. The length is counted in code points (toUcs4), so "één" is stored
// with 3, although it takes 5 bytes in UTF-8.
void PrivateServer::insertWords(const QStringList& words)
{
    RootSession session(socket_, rootParams());
    for (const QString& word : words)
        session.run(QStringLiteral("INSERT INTO kv.kvls VALUES (%1,'%2','null','null','null','null','null')")
                        .arg(quoted(word))
                        .arg(word.toUcs4().size()));
}

void PrivateServer::createUser(const QString& name, const QString& password)
{
    RootSession session(socket_, rootParams());
    // CREATE OR REPLACE lets start() run again without failing on an account that already exists;
    // '%' matches any host.
    session.run(QStringLiteral("CREATE OR REPLACE USER %1@'%' IDENTIFIED BY %2").arg(quoted(name), quoted(password)));
    session.run(QStringLiteral("GRANT ALL PRIVILEGES ON kv.* TO %1@'%'").arg(quoted(name)));
}

void PrivateServer::writeConfigurationHive(const QString& path, const QString& active,
                                           const QList<StoredConfiguration>& configurations)
{
    // Escapes backslashes and double quotes the way registry export strings do, and gives one
    // "name"="text" line.
    auto value = [](const QString& name, const QString& text) {
        QString escaped = text;
        escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
        return QStringLiteral("\"%1\"=\"%2\"\n").arg(name, escaped);
    };
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL");

    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
    text += QLatin1Char('[') + key + QStringLiteral("]\n");
    text += value(QStringLiteral("Configuratie"), active);
    // All Naam<n> values go under the main key before any subkey section, and the subkeys follow
    // in the order of configurations; for example, number "2" named "Thuis" gives "Naam2"="Thuis".
    for (const StoredConfiguration& c : configurations)
        text += value(QStringLiteral("Naam") + c.number, c.name);
    for (const StoredConfiguration& c : configurations) {
        text += QStringLiteral("\n[") + key + QLatin1Char('\\') + c.number + QStringLiteral("]\n");
        text += value(QStringLiteral("Host"), c.host);
        text += value(QStringLiteral("User"), c.user);
        text += value(QStringLiteral("Password"), c.password);
        for (const auto& [name, content] : c.more)
            text += value(name, content);
    }

    QFile file(path);
    // Truncate replaces any earlier content; a failure to open or write throws with the file's
    // error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// A missing log gives a placeholder instead of throwing, since this text goes into failure
// messages. Because the log usually ends with a newline, the last element is often empty; with 100
// elements, mid(70) returns the last 30.
QString PrivateServer::errorLogTail(int lines) const
{
    QFile file(dir_->filePath(QStringLiteral("error.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no error log)");
    QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}
