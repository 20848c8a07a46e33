// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "platform/hiveregistry.h"
#include "platform/textencoding.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

// The configuration key path as the tests pass it to openKey, value and setString: the part after
// the HKEY_LOCAL_MACHINE root of the section headers in Fixture. Lookups through it ignore case,
// as the "any case" row and the NAAM1 update show.
const char* const ConfigKey = "Software\\Morvek\\Kwisvinder\\Parameters\\mySQL";

// The configuration as the program keeps it, with a few values of other types.
const char* const Fixture = "Windows Registry Editor Version 5.00\n"
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL]\n"
                            "\"Configuratie\"=\"1\"\n"
                            "\"Naam1\"=\"Lokale server\"\n"
                            "\"Poort\"=dword:00000cea\n"
                            "\"Blob\"=hex:01,02\n"
                            "\"Knip\"=\"ab\\0cd\"\n"
                            // REG_SZ and REG_EXPAND_SZ as an export writes them: UTF-16LE bytes.
                            "\"Sz\"=hex(1):49,00,4a,00,20,01,00,00,78,00,00,00\n"
                            "\"Expand\"=hex(2):25,00,48,00,25,00,00,00\n"
                            "\"Oneven\"=hex(1):61,00,62\n"
                            "\"Multi\"=hex(7):61,00,00,00,00,00\n"
                            "\"Ansi\"=\"geh\xe9im \x80\"\n"
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL\\1]\n"
                            "\"Host\"=\"localhost\"\n";

// Writes the bytes exactly as given: binary mode keeps line ends and NUL bytes untouched, and
// trunc replaces any earlier content. Tests use it both to create a hive and to overwrite one in
// place, keeping its inode.
void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    QVERIFY(out.good());
}

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string, which
// the accessor test relies on for its "none" rows.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the permission bits of the file a path resolves to, following symlinks, or 0 when stat
// fails.
mode_t modeOf(const fs::path& p)
{
    struct stat st { };
    if (::stat(p.c_str(), &st) != 0)
        return 0;
    // Masking with 07777 drops the file-type bits. A regular file reported as 0100640 gives 0640,
    // which is how the tests compare against plain modes.
    return st.st_mode & 07777;
}

// Everything in the directory besides the hive: a failed or finished write
// must leave neither a temporary file nor a lock file behind.
QStringList strayFiles(const fs::path& dir, const std::string& keep = "registry.reg")
{
    // Only names are compared and the scan is not recursive. A subdirectory counts as stray too,
    // which symlinkKeepsItsLink uses to list "elders".
    QStringList out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n != keep)
            out << QString::fromStdString(n);
    }
    return out;
}

// A hive's text (LF line ends, UTF-8) as a file of the given flavour: "lf"
// as it is, "crlf-bom" with CRLF and a UTF-8 byte-order mark, "utf16" as
// regedit exports (UTF-16LE, byte-order mark, CRLF). {pw} stands for "é":
// the Windows-1252 byte in the 8-bit flavours.
QByteArray asFile(QByteArray text, const QString& flavour)
{
    // Only the utf16 flavour goes through QString, so it needs the placeholder as UTF-8. The 8-bit
    // flavours take the single byte as it is.
    const bool utf16 = flavour == "utf16";
    text.replace("{pw}", utf16 ? QByteArray("\xc3\xa9") : QByteArray("\xe9"));
    // Every flavour except "lf" gets CRLF, utf16 included, because regedit's UTF-16 exports use
    // CRLF.
    if (flavour != "lf")
        text.replace("\n", "\r\n");
    // The BOM goes in front of the CRLF text. An empty text still gets the three-byte mark.
    if (flavour == "crlf-bom")
        return "\xEF\xBB\xBF" + text;
    if (!utf16)
        return text;
    // Decoding from UTF-8 first means each UTF-16 code unit, surrogates included, is emitted as
    // two bytes after the FF FE mark.
    const QString s = QString::fromUtf8(text);
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Like the utf16 flavour of asFile but with the line ends left as the caller wrote them. That lets
// malformed_data add stray bytes after it or build a file without the mark by taking mid(2).
QByteArray utf16File(const QString& text)
{
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A changed inode after an update means the file was replaced, for example by rename, rather than
// left alone. 0 stands for a failed stat.
ino_t inodeOf(const fs::path& p)
{
    struct stat st { };
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What work returns, computed in a child process; nullopt when it has not
// ended within the time (it is then killed), so a call that blocks fails
// the test instead of holding it.
std::optional<std::string> inChild(const std::function<std::string()>& work, std::chrono::seconds within)
{
    // The pipe carries the child's result string to the parent, because a forked child shares no
    // memory with it.
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    // The child runs work and leaves through _exit. That skips atexit handlers and the test
    // framework's cleanup, which belong to the parent process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            // A std::exception from work becomes the result text, so a refusal is reported the
            // same way as normal output.
            result = work();
        } catch (const std::exception& e) {
            result = e.what();
        }
        // The exit status records whether the whole result went into the pipe in one write.
        const bool written = ::write(fds[1], result.data(), result.size()) == ssize_t(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    // The deadline is measured on the steady clock, so changes to the wall clock cannot stretch or
    // shorten it.
    const auto deadline = std::chrono::steady_clock::now() + within;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running. The loop polls every 10 ms
    // until it ends or the deadline passes.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // A child still blocked at the deadline is killed and reaped so no zombie is left, and its
        // result is dropped.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(fds[0]);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child has exited here, and the parent closed its own write end after the fork, so read
    // reaches end-of-file once the buffered result is drained.
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(n));
    ::close(fds[0]);
    return result;
}

} // namespace

// Every test function gets a fresh temporary directory from init, and file_ names a hive in it
// that no test finds already present.
class TestHive : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and again before each data row, so rows never
    // share a file.
    void init();

    void parsesExportSyntax();
    void roundTripOnDisk();
    void roundTripOfStoredText_data();
    void roundTripOfStoredText();
    void windows1252Text_data();
    void windows1252Text();
    void malformed_data();
    void malformed();
    void unreadableFileIsNamed();

    void accessor_data();
    void accessor();
    void seesReplacedFile();
    void writeKeepsOtherValuesAndMode();
    void newFileIsPrivate();
    void badFileIsNeverRewritten();
    void concurrentWritersLoseNothing();

    void editAtTheEnd_data();
    void editAtTheEnd();
    void keepsTheEditorsText_data();
    void keepsTheEditorsText();
    void symlinkKeepsItsLink_data();
    void symlinkKeepsItsLink();
    void rootFollowsOnlyTheLinkOwnersFile();
    void oldLockFileIsNoObstacle();
    void heldLockFailsInBoundedTime();
    void optionSequencesDoNotInterleave();
    void largeHiveParsesInLinearTime();
    void oversizedHiveIsRefused_data();
    void oversizedHiveIsRefused();
    void hiveThatIsNoFileIsRefused_data();
    void hiveThatIsNoFileIsRefused();
    void passwordMakesTheFilePrivate_data();
    void passwordMakesTheFilePrivate();

    void hivePathFromEnvironment_data();
    void hivePathFromEnvironment();

private:
    // Held by pointer so that each init can replace the directory. Destroying the previous
    // QTemporaryDir removes it with everything a test left inside.
    std::unique_ptr<QTemporaryDir> dir_;
    // The hive path inside dir_. init does not create the file, so tests that need one write it
    // themselves.
    fs::path file_;
};

// Builds a new temporary directory and points file_ at registry.reg inside it, the name strayFiles
// skips by default.
void TestHive::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    file_ = fs::path(dir_->path().toStdString()) / "registry.reg";
}

void TestHive::parsesExportSyntax()
{
    // One text with a BOM, CRLF ends, a comment, a lowercase root, an unlisted parent key, escaped
    // quotes and backslashes, a hex value continued over three lines, and the same key header
    // repeated in different case.
    const std::string text = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "; a comment\r\n"
                             "[hkey_local_machine\\A\\B]\r\n" // parent not listed
                             "@=\"standaard\"\r\n"
                             "\"Pad\\\\met \\\"quotes\\\"\"=\"C:\\\\x \\\"y\\\"\"\r\n"
                             "\"D\"=DWORD:FFFFFFFF\r\n"
                             "\"Leeg\"=hex:\r\n"
                             "\"Multi\"=hex(7):61,00,\\\r\n"
                             "  62,00,\\\r\n"
                             "  00,00\r\n"
                             "\"Utf8\"=\"Ĳsselmeer\"\r\n"
                             "[HKEY_LOCAL_MACHINE\\a\\b]\r\n" // same key again, other case
                             "\"d\"=\"vervangen\"\r\n";
    const Hive h = Hive::parse(text, "x.reg");
    // The two headers that differ only in case merge into a single key instead of making two.
    QCOMPARE(h.keys().size(), size_t(1));
    QVERIFY(h.hasKey("A\\B"));
    QVERIFY(h.hasKey("a\\b"));
    // Parsing creates no parent keys. Only the listed key exists, unlike addKey, which does create
    // parents.
    QVERIFY(!h.hasKey("A"));

    // The @ line is stored under the empty name, so value(key, "") finds the default value.
    const HiveValue* def = h.value("a\\b", "");
    QVERIFY(def);
    QCOMPARE(def->text, std::string("standaard"));
    const HiveValue* quoted = h.value("A\\B", "pad\\met \"QUOTES\"");
    QVERIFY(quoted);
    QCOMPARE(quoted->text, std::string("C:\\x \"y\""));
    const HiveValue* d = h.value("A\\B", "D");
    QVERIFY(d);
    // The later "d" line from the repeated header replaced the dword "D", type included, because
    // value names also ignore case.
    QCOMPARE(d->type, HiveValue::Type::String); // the later line replaced the dword
    QCOMPARE(d->text, std::string("vervangen"));
    const HiveValue* empty = h.value("A\\B", "Leeg");
    // "hex:" with nothing after it is a valid empty byte list, not an error.
    QVERIFY(empty && empty->type == HiveValue::Type::Hex && empty->bytes.empty());
    const HiveValue* multi = h.value("A\\B", "Multi");
    QVERIFY(multi);
    QCOMPARE(multi->hexKind, 7);
    // The backslash continuations join into one byte list of six bytes, and the kind number in
    // hex(7) is kept.
    QCOMPARE(multi->bytes, (std::vector<unsigned char>{0x61, 0, 0x62, 0, 0, 0}));
    QCOMPARE(h.value("A\\B", "Utf8")->text, std::string("Ĳsselmeer"));

    // The last line has no line end, and the dword digits are taken as hexadecimal.
    const Hive dword =
        Hive::parse("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n\"D\"=dword:0000001f", "x.reg");
    // 0x1f is 31 in decimal.
    QCOMPARE(dword.value("K", "D")->dword, 31u);
}

// An update that changes nothing leaves the file as it was, to the byte and
// without replacing it; a change rewrites only its own line.
void TestHive::roundTripOnDisk()
{
    // The hex(b) value is appended under the last section of Fixture, the \1 subkey, as the check
    // on "Lang" below confirms.
    std::string text = Fixture;
    text += "\"Lang\"=hex(b):";
    // Each byte is written as two lowercase hex digits, 00 up to 63 for i up to 99, with a comma
    // after all but the last.
    for (int i = 0; i < 100; ++i)
        text += QByteArray::number(i % 256, 16).rightJustified(2, '0').toStdString() + (i < 99 ? "," : "\n");
    // The Los\Kind section has no Los parent listed, so it tests that keys are not invented when
    // the file is saved.
    text += "[HKEY_LOCAL_MACHINE\\Los\\Kind]\n@=\"x\"\n";
    writeFile(file_, text);

    const HiveFile file(file_);
    const std::optional<Hive> before = file.load();
    QVERIFY(before);
    // Serializing an unchanged parse reproduces the input byte for byte.
    QCOMPARE(before->serialize(), text);
    const ino_t inode = inodeOf(file_);
    // A callback that returns true but changes nothing must neither rewrite the file nor replace
    // its inode.
    QVERIFY(file.update([](Hive&) { return true; }));
    QCOMPARE(readFile(file_), text);
    QCOMPARE(inodeOf(file_), inode);

    // The name is given in upper case. The expected text shows that the line keeps its stored name
    // "Naam1" and only the value changes.
    QVERIFY(file.update([](Hive& h) { return h.setString(ConfigKey, "NAAM1", "Zolder"); }));
    std::string expected = text;
    const std::string old = "\"Naam1\"=\"Lokale server\"";
    expected.replace(expected.find(old), old.size(), "\"Naam1\"=\"Zolder\"");
    QCOMPARE(readFile(file_), expected);
    const std::optional<Hive> after = file.load();
    QVERIFY(after);
    QCOMPARE(after->value(std::string(ConfigKey) + "\\1", "Lang")->bytes.size(), size_t(100));
    // Los was never added as a key, even after a rewrite.
    QVERIFY(!after->hasKey("Los"));
    // Making the same change in memory on the first parse must give a hive equal to the one read
    // back from disk.
    Hive changed = *before;
    QVERIFY(changed.setString(ConfigKey, "naam1", "Zolder"));
    QVERIFY(*after == changed);
}

void TestHive::roundTripOfStoredText_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray("Host") << QByteArray("localhost");
    QTest::newRow("backslash and quote") << QByteArray("a\\\"b") << QByteArray("C:\\\"\\\\");
    QTest::newRow("line breaks") << QByteArray("n\r\n") << QByteArray("een\ntwee\r\n");
    // The explicit length 5 is needed because the literal holds a NUL, where the single-argument
    // constructor would stop.
    QTest::newRow("nul") << QByteArray("Knip") << QByteArray("ab\0cd", 5);
    // An empty name is the default value, written with @ in the file.
    QTest::newRow("default value") << QByteArray("") << QByteArray("x");
    QTest::newRow("brackets and equals") << QByteArray("[x]=@") << QByteArray("\"=\"");
    QTest::newRow("utf-8 and blanks") << QByteArray(" café ") << QByteArray("\t Ĳs \t");
}

// Whatever text the program stores comes back unchanged from the file.
void TestHive::roundTripOfStoredText()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, text);
    const HiveFile file(file_);
    // The second argument true lets update create a missing file. newFileIsPrivate shows that
    // without it the callback is never called.
    QVERIFY(file.update(
        [&](Hive& h) {
            // addKey also makes the parent keys, which is why hasKey("Software") holds below.
            h.addKey("Software\\K");
            // The key is given in different case from addKey's, so the lookup must find it anyway.
            return h.setString("software\\k", name.toStdString(), text.toStdString());
        },
        true));
    const std::optional<Hive> h = file.load();
    QVERIFY(h);
    QVERIFY(h->hasKey("Software"));
    const HiveValue* v = h->value("Software\\K", name.toStdString());
    QVERIFY(v);
    QCOMPARE(QByteArray::fromStdString(v->text), text);
    // Serializing and parsing again must give an equal hive, so no escape is lost in either
    // direction.
    QVERIFY(Hive::parse(h->serialize(), "x") == *h);
}

void TestHive::windows1252Text_data()
{
    // bytes is empty for rows where no Windows-1252 form exists and cp1252FromText is expected to
    // fail.
    QTest::addColumn<QByteArray>("bytes"); // as the original program stored them
    QTest::addColumn<QByteArray>("text"); // as the hive reads them (UTF-8)
    QTest::addColumn<bool>("representable"); // whether the text has Windows-1252 bytes
    QTest::newRow("ascii") << QByteArray("geheim") << QByteArray("geheim") << true;
    QTest::newRow("latin-1 range") << QByteArray("caf\xe9 \xff") << QByteArray("café ÿ") << true;
    // This row covers the range where Windows-1252 places printable characters while Latin-1 has
    // control codes.
    QTest::newRow("0x80..0x9f") << QByteArray("\x80\x8a\x9f") << QByteArray("€Šÿ").replace("ÿ", "Ÿ") << true;
    // Bytes the code page leaves undefined read as the C1 control characters of the same number,
    // which take two bytes each in UTF-8, and turn back into the single bytes.
    QTest::newRow("undefined in the code page") << QByteArray("\x81\x9d") << QByteArray("\xc2\x81\xc2\x9d") << true;
    // Characters outside the code page give no 8-bit form at all, so the result must be nullopt.
    QTest::newRow("outside the code page") << QByteArray() << QByteArray("Ĳ𝄞") << false;
    // Input that is not valid UTF-8 is also refused instead of being passed on.
    QTest::newRow("not utf-8") << QByteArray() << QByteArray("\xe9t\xe9") << false;
}

// Text read from Windows-1252 bytes gives those bytes back, so a password of
// the original program can go to the server as it was stored.
void TestHive::windows1252Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QFETCH(bool, representable);
    // The conversion goes from text back to bytes. An empty optional means the text cannot be
    // written in Windows-1252.
    const std::optional<std::string> back = cp1252FromText(text.toStdString());
    QCOMPARE(back.has_value(), representable);
    if (representable) {
        QCOMPARE(QByteArray::fromStdString(*back), bytes);
        // The ascii row reads the same in both encodings, so only rows that differ test the
        // decoding direction.
        if (bytes != text)
            QCOMPARE(QByteArray::fromStdString(textFromBytes(bytes.toStdString())), text);
    }
}

void TestHive::malformed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    const QByteArray head = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\K]\n";
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage\n") << 1;
    QTest::newRow("old header") << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n") << 1;
    QTest::newRow("value before key") << QByteArray("Windows Registry Editor Version 5.00\n\n\"A\"=\"b\"\n") << 3;
    QTest::newRow("wrong root") << QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n") << 3;
    QTest::newRow("open key line") << QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\K\n") << 3;
    QTest::newRow("empty key part") << QByteArray("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\a\\\\b]\n") << 2;
    QTest::newRow("truncated last line") << head + "\"A\"=\"b\"\n\"Host\"=\"local" << 5;
    QTest::newRow("unterminated string") << head + "\"A\"=\"b\n\"B\"=\"c\"\n" << 4;
    QTest::newRow("unterminated name") << head + "\"A=\"b\"\n" << 4;
    QTest::newRow("unknown escape") << head + "\"A\"=\"b\\q\"\n" << 4;
    QTest::newRow("junk after string") << head + "\"A\"=\"b\" c\n" << 4;
    QTest::newRow("no value") << head + "\"A\"\n" << 4;
    QTest::newRow("deletion") << head + "\"A\"=-\n" << 4;
    QTest::newRow("bad dword") << head + "\"A\"=dword:xyz\n" << 4;
    // A dword takes at most eight hex digits, and nine are refused.
    QTest::newRow("nine digit dword") << head + "\"A\"=dword:123456789\n" << 4;
    QTest::newRow("empty dword") << head + "\"A\"=dword:\n" << 4;
    QTest::newRow("bad hex byte") << head + "\"A\"=hex:01,zz\n" << 4;
    QTest::newRow("missing comma") << head + "\"A\"=hex:01 02\n" << 4;
    // The error is reported on the continuation line that holds the empty byte between commas, not
    // on the line where the value starts.
    QTest::newRow("bad continuation") << head + "\"A\"=hex:01,\\\n  02,,03\n" << 5;
    // A backslash at end-of-file promises a continuation that never comes.
    QTest::newRow("truncated continuation") << head + "\"A\"=hex:01,\\" << 4;
    QTest::newRow("bad hex kind") << head + "\"A\"=hex(q):01\n" << 4;
    const QString head16 = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n";
    // After the three UTF-16 head lines, one odd byte cannot form a code unit.
    QTest::newRow("utf-16 odd byte") << utf16File(head16) + "A" << 4;
    QTest::newRow("utf-16 lone surrogate") << utf16File(head16 + "\"A\"=\"" + QChar(0xD800) + "\"\r\n") << 4;
    QTest::newRow("utf-16 without byte-order mark") << utf16File(head16).mid(2) << 1;
}

void TestHive::malformed()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    writeFile(file_, text.toStdString());
    try {
        // The loaded result is ignored. The row passes only through the HiveFileError it throws.
        HiveFile(file_).load();
        QFAIL("parsed");
    } catch (const HiveFileError& e) {
        // The message names the full path and the line number, and e.line() must give that same
        // number.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("Registerbestand '%1' is onleesbaar (regel %2).").arg(QString::fromStdString(file_.string())).arg(line));
        QCOMPARE(e.line(), line);
    }
}

void TestHive::unreadableFileIsNamed()
{
    // A directory where the hive should be makes the file unreadable, not missing.
    fs::create_directory(file_);
    // Only the start of the message is checked, because the rest depends on how the read of a
    // directory fails.
    HiveRegistry registry(file_);
    try {
        registry.openKey(ConfigKey);
        QFAIL("opened");
    } catch (const HiveFileError& e) {
        QVERIFY2(
            QString::fromUtf8(e.what()).startsWith(QString("Registerbestand '%1' ").arg(QString::fromStdString(file_.string()))),
            e.what());
    }
}

void TestHive::accessor_data()
{
    // "none" leaves no file, and "readonly" writes Fixture and removes every write bit.
    QTest::addColumn<QString>("file"); // none, normal or readonly
    QTest::addColumn<QString>("key"); // empty: open no key
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("action"); // read or write
    QTest::addColumn<QString>("name");
    // result is the value expected from a read, or the value a write stores.
    QTest::addColumn<QByteArray>("result");
    // An empty error means no exception. {file} is replaced by the hive's path in the test.
    QTest::addColumn<QString>("error");

    const QString key = ConfigKey;
    // A missing file is not an error for reading: openKey gives false and readString an empty
    // string.
    QTest::newRow("missing file read") << "none" << key << false << "read"
                                       << "Configuratie" << QByteArray() << "";
    // A write without an opened key fails with the plain message that names the value.
    QTest::newRow("missing file write") << "none" << key << false << "write"
                                        << "Configuratie" << QByteArray() << "Failed to set data for 'Configuratie'";
    QTest::newRow("missing key read") << "normal" << key + "\\9" << false << "read"
                                      << "Host" << QByteArray() << "";
    QTest::newRow("missing key write") << "normal" << key + "\\9" << false << "write"
                                       << "Host" << QByteArray() << "Failed to set data for 'Host'";
    QTest::newRow("no key opened write") << "normal"
                                         << "" << false << "write"
                                         << "Host" << QByteArray() << "Failed to set data for 'Host'";
    QTest::newRow("no key opened read") << "normal"
                                        << "" << false << "read"
                                        << "Naam1" << QByteArray() << "";
    QTest::newRow("string") << "normal" << key << true << "read"
                            << "Naam1" << QByteArray("Lokale server") << "";
    // Both the key path and the value name are given in a different case from the file's.
    QTest::newRow("any case") << "normal" << key.toUpper() + "\\1" << true << "read"
                              << "HOST" << QByteArray("localhost") << "";
    // The read stops at the embedded NUL.
    QTest::newRow("cut at nul") << "normal" << key << true << "read"
                                << "Knip" << QByteArray("ab") << "";
    QTest::newRow("missing value") << "normal" << key << true << "read"
                                   << "Naam2" << QByteArray() << "";
    // A dword is not text, so readString refuses it instead of formatting the number.
    QTest::newRow("dword") << "normal" << key << true << "read"
                           << "Poort" << QByteArray() << "Invalid data type for 'Poort'";
    QTest::newRow("hex") << "normal" << key << true << "read"
                         << "Blob" << QByteArray() << "Invalid data type for 'Blob'";
    QTest::newRow("write") << "normal" << key << true << "write"
                           << "Naam2" << QByteArray("Tweede") << "";
    // Writing text over a dword replaces its type as well.
    QTest::newRow("write over dword") << "normal" << key << true << "write"
                                      << "Poort" << QByteArray("3306") << "";
    QTest::newRow("read-only file read") << "readonly" << key << true << "read"
                                         << "Configuratie" << QByteArray("1") << "";
    // The second line of the message tells why the write failed, here a file without write
    // permission.
    QTest::newRow("read-only file write") << "readonly" << key << true << "write"
                                          << "Configuratie" << QByteArray("2")
                                          << "Failed to set data for 'Configuratie'\nRegisterbestand '{file}' is alleen-lezen.";
    // Writing what is there already still needs a writable file.
    QTest::newRow("read-only file, same value")
        << "readonly" << key << true << "write"
        << "Configuratie" << QByteArray("1")
        << "Failed to set data for 'Configuratie'\nRegisterbestand '{file}' is alleen-lezen.";
    // A hex(1) value is read as text decoded from its UTF-16LE bytes.
    QTest::newRow("string as bytes") << "normal" << key << true << "read"
                                     << "Sz" << QByteArray("IJ\xc4\xa0") << "";
    QTest::newRow("expandable string as bytes") << "normal" << key << true << "read"
                                                << "Expand" << QByteArray("%H%") << "";
    // An odd trailing byte becomes U+FFFD, encoded in UTF-8 as EF BF BD.
    QTest::newRow("string as odd bytes") << "normal" << key << true << "read"
                                         << "Oneven" << QByteArray("a\xef\xbf\xbd") << "";
    // A hex(7) multi-string is not read as a single string.
    QTest::newRow("multi-string") << "normal" << key << true << "read"
                                  << "Multi" << QByteArray() << "Invalid data type for 'Multi'";
    // The Windows-1252 bytes of this value come back as UTF-8 text.
    QTest::newRow("windows-1252") << "normal" << key << true << "read"
                                  << "Ansi" << QByteArray("geh\xc3\xa9im \xe2\x82\xac") << "";
    // What reads as the text given keeps its bytes: the line is not rewritten.
    QTest::newRow("windows-1252 written unchanged") << "normal" << key << true << "write"
                                                    << "Ansi" << QByteArray("geh\xc3\xa9im \xe2\x82\xac") << "";
    QTest::newRow("string as bytes written unchanged") << "normal" << key << true << "write"
                                                       << "Sz" << QByteArray("IJ\xc4\xa0") << "";
}

void TestHive::accessor()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(bool, opens);
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QByteArray, result);
    QFETCH(QString, error);
    // The placeholder is filled in because the temporary path is only known at run time.
    error.replace("{file}", QString::fromStdString(file_.string()));

    if (file != "none")
        writeFile(file_, Fixture);
    if (file == "readonly")
        QVERIFY(::chmod(file_.c_str(), 0444) == 0);
    // For the "none" rows this is empty, because readFile gives an empty string for a missing
    // file.
    const std::string before = readFile(file_);
    std::string was;
    // was holds the value before the test, read through its own accessor so the accessor under
    // test starts fresh. Rows whose type readString refuses leave it empty.
    if (opens) {
        HiveRegistry earlier(file_);
        QVERIFY(earlier.openKey(key.toStdString()));
        try {
            was = earlier.readString(name.toStdString());
        } catch (const RegistryError&) {
        }
    }

    HiveRegistry registry(file_);
    // An empty key skips openKey, to test reads and writes with no key opened.
    if (!key.isEmpty())
        QCOMPARE(registry.openKey(key.toStdString()), opens);

    QString thrown;
    try {
        if (action == "read") {
            QCOMPARE(QByteArray::fromStdString(registry.readString(name.toStdString())), result);
        } else {
            registry.writeString(name.toStdString(), result.toStdString());
        }
    } catch (const RegistryError& e) {
        thrown = QString::fromUtf8(e.what());
    }
    QCOMPARE(thrown, error);

    // After a successful write a new accessor must read the value back. If the value was already
    // there, the file must stay byte for byte as it was.
    if (action == "write" && error.isEmpty()) {
        // A fresh accessor, as the program uses one per sequence.
        HiveRegistry again(file_);
        QVERIFY(again.openKey(key.toStdString()));
        QCOMPARE(QByteArray::fromStdString(again.readString(name.toStdString())), result);
        if (was == result.toStdString())
            QCOMPARE(readFile(file_), before);
    } else {
        // Reads and failed writes must leave the file untouched.
        QCOMPARE(readFile(file_), before);
    }
    // No temporary or lock file may remain next to the hive, and a failed write must not create a
    // missing file.
    if (file != "none")
        QCOMPARE(strayFiles(file_.parent_path()), QStringList());
    else
        QVERIFY(!fs::exists(file_));
}

// An accessor reads the file once and answers its reads from that; a new
// accessor sees a replacement. A write reads the file again under the lock,
// so it keeps what the replacement holds, and fails for a key that has
// since disappeared rather than bringing the key back.
void TestHive::seesReplacedFile()
{
    writeFile(file_, Fixture);
    // readCount is a running total for the process, so the test measures how much it grows instead
    // of its value.
    const std::uint64_t reads = HiveFile::readCount();
    auto registry = std::make_unique<HiveRegistry>(file_);
    QVERIFY(registry->openKey(std::string(ConfigKey) + "\\1"));
    QCOMPARE(registry->readString("Host"), std::string("localhost"));

    std::string other = Fixture;
    other.replace(other.find("localhost"), 9, "db.example");
    writeFile(file_.string() + ".new", other);
    // rename puts a new file in place atomically with a new inode, the way a replacing writer
    // would.
    fs::rename(file_.string() + ".new", file_);
    // The accessor still answers from the copy it read earlier.
    QCOMPARE(registry->readString("Host"), std::string("localhost"));
    // Opening another key uses that same copy, so the count below stays at one read.
    QVERIFY(registry->openKey(ConfigKey));
    QCOMPARE(registry->readString("Naam1"), std::string("Lokale server"));
    // One read in total for this accessor, however many keys and values it used.
    QCOMPARE(HiveFile::readCount() - reads, std::uint64_t(1));

    // The fresh accessor's read is the second one counted.
    HiveRegistry fresh(file_);
    QVERIFY(fresh.openKey(std::string(ConfigKey) + "\\1"));
    QCOMPARE(fresh.readString("Host"), std::string("db.example"));

    // Three writes: one more read, under the lock, and the replacement's
    // other values stay.
    QVERIFY(registry->openKey(std::string(ConfigKey) + "\\1"));
    registry->writeString("User", "jan");
    registry->writeString("Password", "geheim");
    registry->writeString("Extra", "x");
    // The count reaches 3: the first accessor's read, the fresh one's, and one re-read for the
    // first of the three writes.
    QCOMPARE(HiveFile::readCount() - reads, std::uint64_t(3));
    // The write's re-read also refreshed the accessor's copy, so it now sees the replacement's
    // Host.
    QCOMPARE(registry->readString("Host"), std::string("db.example"));
    HiveRegistry after(file_);
    QVERIFY(after.openKey(std::string(ConfigKey) + "\\1"));
    QCOMPARE(after.readString("Host"), std::string("db.example"));
    QCOMPARE(after.readString("Password"), std::string("geheim"));

    // Without this, gone's write below would wait for the lock this accessor still holds.
    registry.reset(); // releases the lock its writes took

    const std::string without = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n";
    HiveRegistry gone(file_);
    QVERIFY(gone.openKey(std::string(ConfigKey) + "\\1"));
    // The file is rewritten in place with a hive that no longer has the key.
    writeFile(file_, without);
    QCOMPARE(gone.readString("Host"), std::string("db.example"));
    try {
        // The write reads the file again under the lock, finds the key gone and fails instead of
        // bringing it back.
        gone.writeString("Host", "x");
        QFAIL("written");
    } catch (const RegistryError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("Failed to set data for 'Host'"));
    }
    QCOMPARE(readFile(file_), without);

    gone.closeKey();
    // With no key open, a read gives an empty string.
    QCOMPARE(gone.readString("Host"), std::string());
}

void TestHive::writeKeepsOtherValuesAndMode()
{
    writeFile(file_, Fixture);
    // 0640 is a mode that the password rule leaves as it is, so keeping it shows that writes
    // preserve the mode.
    QVERIFY(::chmod(file_.c_str(), 0640) == 0);
    const Hive before = *HiveFile(file_).load();

    HiveRegistry registry(file_);
    QVERIFY(registry.openKey(ConfigKey));
    registry.writeString("Configuratie", "2");
    registry.writeString("Naam2", "Server op zolder");

    QCOMPARE(modeOf(file_), mode_t(0640));
    Hive expected = before;
    // The same changes made in memory on the loaded hive must equal what the two writes left on
    // disk, so no other value changed.
    QVERIFY(expected.setString(ConfigKey, "configuratie", "2"));
    QVERIFY(expected.setString(ConfigKey, "Naam2", "Server op zolder"));
    QVERIFY(*HiveFile(file_).load() == expected);
}

void TestHive::newFileIsPrivate()
{
    const fs::path nested = fs::path(dir_->path().toStdString()) / "a" / "b" / "registry.reg";
    const HiveFile file(nested);
    bool called = false;
    // Without the create flag, a missing file makes update return false before the callback runs,
    // and it makes no directories on the way.
    QVERIFY(!file.update([&](Hive&) { return called = true; }));
    QVERIFY(!called);
    QVERIFY(!fs::exists(nested.parent_path()));

    QVERIFY(file.update(
        [](Hive& h) {
            h.addKey(ConfigKey);
            return true;
        },
        true));
    // The new file is 0600 and each directory level made for it is 0700.
    QCOMPARE(modeOf(nested), mode_t(0600));
    QCOMPARE(strayFiles(nested.parent_path()), QStringList());
    QCOMPARE(modeOf(nested.parent_path()), mode_t(0700));
    QCOMPARE(modeOf(nested.parent_path().parent_path()), mode_t(0700));
    const std::optional<Hive> h = file.load();
    // addKey added the intermediate keys as well, so they appear in the file.
    QVERIFY(h && h->hasKey(ConfigKey) && h->hasKey("Software\\Morvek"));
}

void TestHive::badFileIsNeverRewritten()
{
    const std::string bad = std::string(Fixture) + "\"Host\"=\"half";
    writeFile(file_, bad);
    const QString expected =
        QString("Registerbestand '%1' is onleesbaar (regel 17).").arg(QString::fromStdString(file_.string()));

    HiveRegistry registry(file_);
    try {
        // A bad file makes openKey throw rather than return false.
        registry.openKey(ConfigKey);
        QFAIL("opened");
    } catch (const HiveFileError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), expected);
    }

    // The file turns bad between opening the key and writing.
    writeFile(file_, Fixture);
    // The key opens while the file is still good, then the file is spoiled before the write.
    QVERIFY(registry.openKey(ConfigKey));
    writeFile(file_, bad);
    try {
        // The write reads the file again under the lock and throws the same error instead of
        // overwriting the file.
        registry.writeString("Host", "x");
        QFAIL("written");
    } catch (const HiveFileError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), expected);
    }
    // Even update with the create flag and a callback that empties the hive must refuse a file it
    // cannot parse.
    QVERIFY_THROWS_EXCEPTION(HiveFileError,
                             HiveFile(file_).update(
                                 [](Hive& h) {
                                     h = Hive();
                                     return true;
                                 },
                                 true));
    QCOMPARE(readFile(file_), bad);
    QCOMPARE(strayFiles(file_.parent_path()), QStringList());
}

// Separate processes, each with its own accessor, write distinct values to
// one key; the lock and the re-read under it must keep every one.
void TestHive::concurrentWritersLoseNothing()
{
    writeFile(file_, Fixture);
    // 4 writers times 40 writes give 160 distinct values, all of which must survive.
    constexpr int writers = 4;
    constexpr int writes = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            int status = 0;
            try {
                for (int i = 0; i < writes; ++i) {
                    // A new accessor for each write makes every write read the file again, so each
                    // one depends on the lock.
                    HiveRegistry registry(file_);
                    // Status 2 marks a failed openKey.
                    if (!registry.openKey(ConfigKey))
                        status = 2;
                    // i stays below 1000, so w * 1000 + i is unique for each writer and write. For
                    // w 3 and i 7, "W3_7" holds "3007".
                    registry.writeString("W" + std::to_string(w) + "_" + std::to_string(i), std::to_string(w * 1000 + i));
                }
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        // Every child must have ended normally with status 0, or some write failed.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    const std::optional<Hive> h = HiveFile(file_).load();
    QVERIFY(h);
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < writes; ++i) {
            const HiveValue* v = h->value(ConfigKey, "W" + std::to_string(w) + "_" + std::to_string(i));
            QVERIFY(v);
            QCOMPARE(v->text, std::to_string(w * 1000 + i));
        }
    // A value from before the writers started is kept as well.
    QCOMPARE(h->value(ConfigKey, "Naam1")->text, std::string("Lokale server"));
    QCOMPARE(strayFiles(file_.parent_path()), QStringList());
}

void TestHive::editAtTheEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray header = "Windows Registry Editor Version 5.00";
    // The header has no line end at all.
    QTest::newRow("header only, no line end") << header;
    QTest::newRow("bare CR at the end") << header + "\r\n\r"; // found by fuzz_hive
    QTest::newRow("value without line end") << header + "\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"a\"";
    QTest::newRow("utf-16, no line end") << utf16File(QString::fromUtf8(header));
}

// A new key and value after a last line without a proper line end start
// lines of their own, and the result reads back.
void TestHive::editAtTheEnd()
{
    QFETCH(QByteArray, text);
    // Each text ends without a proper line end, so the added key must begin a line of its own.
    Hive hive = Hive::parse(text.toStdString(), "x.reg");
    hive.addKey("K");
    QVERIFY(hive.setString("K", "B", "b"));
    const std::string out = hive.serialize();
    // The original bytes stay as a prefix and the new key and value are only appended.
    QVERIFY(out.starts_with(text.toStdString()));
    const Hive again = Hive::parse(out, "x.reg");
    QVERIFY(again == hive);
    QCOMPARE(again.value("K", "B")->text, std::string("b"));
}

void TestHive::keepsTheEditorsText_data()
{
    QTest::addColumn<QString>("flavour");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("expected");

    // The original has comments, a blank line, an indented line with blanks around "=", a
    // continued hex value and the {pw} placeholder that asFile fills in per flavour.
    const QByteArray original = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "; Kwisvinder: met de hand bijgewerkt\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL]\n"
                                "\"Configuratie\"=\"1\"\n"
                                "; de eerste is de snelste\n"
                                "\"Naam1\"=\"Zolder\"\n"
                                "\"Poort\"=dword:00000cea\n"
                                "\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL\\1]\n"
                                "\"Host\"=\"oude-host\"\n"
                                "  \"User\" = \"jan\"\n"
                                "\"Password\"=\"geh{pw}im\"\n"
                                "\"Blob\"=hex:01,02,\\\n"
                                "  03\n";
    QByteArray expected = original;
    // The changed Host stays in its place and keeps its layout.
    expected.replace("\"Host\"=\"oude-host\"", "\"Host\"=\"nieuwe-host\"");
    // Naam2 goes after the last value line of the mySQL key, before the blank line that ends that
    // section.
    expected.replace("\"Poort\"=dword:00000cea\n", "\"Poort\"=dword:00000cea\n\"Naam2\"=\"Tweede\"\n");
    // Extra goes after the continuation line "  03", which is the last line of the subkey.
    expected.replace("  03\n", "  03\n\"Extra\"=\"x\"\n");
    // The trailing comment must remain after the values added to the last key.
    const QByteArray trailer = "; einde\n";
    for (const QString flavour : {"lf", "crlf-bom", "utf16"})
        QTest::newRow(qPrintable(flavour)) << flavour << original + trailer << expected + trailer;
    QByteArray cut = original;
    // Without the final line end, the expected text still ends in "  03\n" followed by the Extra
    // line, so the writer supplies the missing line end.
    cut.chop(1);
    QTest::newRow("no line end at the end") << "lf" << cut << expected;
}

// What a person wrote in the file survives the options dialog's writes:
// comments, blank lines, layout, line ends, encoding and byte-order mark,
// and the bytes of every value that was not changed (a Windows-1252
// password too). Only the changed value's line is new; a new value goes
// after the last line of its key.
void TestHive::keepsTheEditorsText()
{
    QFETCH(QString, flavour);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, expected);
    writeFile(file_, asFile(original, flavour).toStdString());
    const std::string sub = std::string(ConfigKey) + "\\1";

    // One accessor per key, as the options dialog uses them. It stores the active choice, then
    // Host, and writes User and Password back with the values it reads.
    auto ok = [&](const std::string& host) {
        {
            HiveRegistry active(file_);
            QVERIFY(active.openKey(ConfigKey));
            active.writeString("Configuratie", "1");
            active.writeString("Naam1", "Zolder");
        }
        HiveRegistry settings(file_);
        QVERIFY(settings.openKey(sub));
        // The password is read as UTF-8 whichever flavour stores its byte.
        QCOMPARE(settings.readString("Password"), std::string("geh\xc3\xa9im"));
        settings.writeString("Host", host);
        settings.writeString("User", settings.readString("User"));
        settings.writeString("Password", settings.readString("Password"));
    };
    // With the same host every write stores what is there, so the file must come back identical to
    // the original.
    ok("oude-host");
    QCOMPARE(QByteArray::fromStdString(readFile(file_)), asFile(original, flavour));

    ok("nieuwe-host");
    {
        HiveRegistry more(file_);
        QVERIFY(more.openKey(ConfigKey));
        more.writeString("Naam2", "Tweede");
        QVERIFY(more.openKey(sub));
        more.writeString("Extra", "x");
    }
    QCOMPARE(QByteArray::fromStdString(readFile(file_)), asFile(expected, flavour));

    // Nothing changed: the file is not even replaced.
    const ino_t inode = inodeOf(file_);
    // With nothing changed, the file keeps its inode.
    ok("nieuwe-host");
    QCOMPARE(inodeOf(file_), inode);
    QCOMPARE(strayFiles(file_.parent_path()), QStringList());
}

void TestHive::symlinkKeepsItsLink_data()
{
    // A relative link is resolved from file_'s directory. {dir} is replaced with that directory to
    // make an absolute link.
    QTest::addColumn<QString>("link"); // what file_ points at
    QTest::addColumn<QString>("other"); // a second link in the chain, or empty
    QTest::newRow("relative") << "elders/echt.reg"
                              << "";
    QTest::newRow("absolute") << "{dir}/elders/echt.reg"
                              << "";
    // In the chain, file_ points at tussen.reg, which points at the real file.
    QTest::newRow("chain") << "tussen.reg"
                           << "elders/echt.reg";
}

// A person keeps the file elsewhere and links to it: writes go to the
// target, atomically in the target's folder, and the link stays a link.
void TestHive::symlinkKeepsItsLink()
{
    QFETCH(QString, link);
    QFETCH(QString, other);
    const fs::path dir = file_.parent_path();
    link.replace("{dir}", QString::fromStdString(dir.string()));
    fs::create_directory(dir / "elders");
    const fs::path target = dir / "elders" / "echt.reg";
    writeFile(target, Fixture);
    QVERIFY(::chmod(target.c_str(), 0640) == 0);
    // create_symlink takes the link text first and the link's path second, and the text is kept as
    // written.
    fs::create_symlink(link.toStdString(), file_);
    if (!other.isEmpty())
        fs::create_symlink(other.toStdString(), dir / "tussen.reg");

    {
        HiveRegistry registry(file_);
        QVERIFY(registry.openKey(ConfigKey));
        registry.writeString("Naam2", "via de koppeling");
    }
    // HiveFile::update also writes through the link and leaves it a link.
    QVERIFY(HiveFile(file_).update([](Hive& h) { return h.setString(ConfigKey, "Naam3", "door de setup"); }));

    QVERIFY(fs::is_symlink(file_));
    // The link keeps its exact text, relative or absolute.
    QCOMPARE(QString::fromStdString(fs::read_symlink(file_).string()), link);
    const std::optional<Hive> h = HiveFile(target).load();
    QVERIFY(h);
    QCOMPARE(h->value(ConfigKey, "Naam2")->text, std::string("via de koppeling"));
    QCOMPARE(h->value(ConfigKey, "Naam3")->text, std::string("door de setup"));
    QCOMPARE(modeOf(target), mode_t(0640));
    // Writing the replacement in the target's own folder leaves no temporary file there.
    QCOMPARE(strayFiles(dir / "elders", "echt.reg"), QStringList());
    QStringList besides = strayFiles(dir);
    besides.sort();
    // Next to the link only the folder, and in the chain the second link, may remain.
    const QStringList links = other.isEmpty() ? QStringList{"elders"} : QStringList{"elders", "tussen.reg"};
    QCOMPARE(besides, links);
}

// Run as root, a link that another user made is followed only to that
// user's own file: it must not make root overwrite a file of someone else.
void TestHive::rootFollowsOnlyTheLinkOwnersFile()
{
    // Only root can give the link another owner with lchown.
    if (::geteuid() != 0)
        QSKIP("needs root to give the link to another user");
    // A uid other than root's, used as the link's owner.
    const uid_t nobody = 65534;
    const fs::path target = file_.parent_path() / "systeem.reg";
    writeFile(target, Fixture);
    fs::create_symlink(target, file_);
    // lchown changes the owner of the link itself, not of the file it points at.
    QVERIFY(::lchown(file_.c_str(), nobody, nobody) == 0);

    HiveRegistry registry(file_);
    QVERIFY(registry.openKey(ConfigKey));
    try {
        // The target belongs to root while the link belongs to another user, so the write is
        // refused with a message that names both paths.
        registry.writeString("Naam2", "x");
        QFAIL("written");
    } catch (const RegistryError& e) {
        const QString text = QString::fromUtf8(e.what());
        QVERIFY2(text.startsWith(QString("Failed to set data for 'Naam2'\nRegisterbestand '%1' is een koppeling naar '%2'")
                                     .arg(QString::fromStdString(file_.string()), QString::fromStdString(target.string()))),
                 e.what());
    }
    // The target is untouched.
    QCOMPARE(readFile(target), std::string(Fixture));

    // The link's owner's own file is fine, and keeps its owner.
    QVERIFY(::chown(target.c_str(), nobody, nobody) == 0);
    HiveRegistry again(file_);
    QVERIFY(again.openKey(ConfigKey));
    again.writeString("Naam2", "y");
    struct stat st { };
    QVERIFY(::stat(target.c_str(), &st) == 0);
    // The rewritten target keeps its owner even though root wrote it.
    QCOMPARE(st.st_uid, nobody);
    QVERIFY(fs::is_symlink(file_));
}

// A lock file from an earlier version (here a link to nowhere, as another
// user might leave one) neither blocks a write nor gets followed.
void TestHive::oldLockFileIsNoObstacle()
{
    writeFile(file_, Fixture);
    const fs::path nowhere = file_.parent_path() / "nergens";
    // A dangling symlink at the hive's path with .lock added.
    fs::create_symlink(nowhere, file_.string() + ".lock");
    HiveRegistry registry(file_);
    QVERIFY(registry.openKey(ConfigKey));
    registry.writeString("Naam2", "Tweede");
    // The write did not follow the link to create a file.
    QVERIFY(!fs::exists(nowhere));
    // The old link is left where it was.
    QVERIFY(fs::is_symlink(file_.string() + ".lock"));
    QCOMPARE(HiveFile(file_).load()->value(ConfigKey, "Naam2")->text, std::string("Tweede"));
}

// Another writer that keeps the lock makes a write give up after a few
// seconds with a message that names the file, and changes nothing.
void TestHive::heldLockFailsInBoundedTime()
{
    writeFile(file_, Fixture);
    // An exclusive flock on the hive's folder is the lock a writer waits for, as the message
    // checked below shows. O_CLOEXEC keeps the descriptor out of any child processes.
    const int held = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QVERIFY(::flock(held, LOCK_EX) == 0);

    HiveRegistry registry(file_);
    QVERIFY(registry.openKey(ConfigKey));
    const auto start = std::chrono::steady_clock::now();
    QString thrown;
    try {
        registry.writeString("Configuratie", "2");
    } catch (const RegistryError& e) {
        thrown = QString::fromUtf8(e.what());
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The time waited is printed but not compared.
    qInfo("gave up after %lld ms", static_cast<long long>(waited.count()));
    ::close(held);
    QCOMPARE(thrown,
             QString("Failed to set data for 'Configuratie'\nRegisterbestand '%1' is in gebruik: een ander "
                     "programma schrijft erin. Probeer het straks opnieuw.")
                 .arg(QString::fromStdString(file_.string())));
    QCOMPARE(readFile(file_), std::string(Fixture));

    // After the lock is released a new accessor writes without trouble.
    HiveRegistry later(file_);
    QVERIFY(later.openKey(ConfigKey));
    later.writeString("Configuratie", "2");
    QCOMPARE(HiveFile(file_).load()->value(ConfigKey, "Configuratie")->text, std::string("2"));
}

// Copies pressing OK at the same time: each stores its choice, then host,
// user and password with one accessor per key, as the options dialog does.
// Whoever wins, host, user and password in the file come from one writer.
void TestHive::optionSequencesDoNotInterleave()
{
    const std::string sub = std::string(ConfigKey) + "\\1";
    // User and Password are added under the \1 subkey, the last section of Fixture.
    writeFile(file_, std::string(Fixture) + "\"User\"=\"user begin\"\n\"Password\"=\"wachtwoord begin\"\n");

    // An accessor that has written keeps the lock until it is gone: another
    // writer cannot get in between its values.
    {
        HiveRegistry first(file_);
        QVERIFY(first.openKey(sub));
        first.writeString("Host", "host eerste");
        // A 100 ms wait keeps this expected refusal short.
        HiveRegistry second(file_, std::chrono::milliseconds(100));
        QVERIFY(second.openKey(sub));
        // The first accessor holds the lock from its first write, so the second cannot write in
        // between.
        QVERIFY_THROWS_EXCEPTION(RegistryError, second.writeString("Host", "host tweede"));
        first.writeString("User", "user eerste");
        first.writeString("Password", "wachtwoord eerste");
    }

    // The tag of a value: what follows its first word.
    auto tag = [](const std::string& s) { return s.substr(std::min(s.size(), s.find(' '))); };
    // 20 trials of 4 writers with 3 rounds each.
    constexpr int trials = 20;
    constexpr int writers = 4;
    constexpr int rounds = 3;
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid != 0) {
                children.push_back(pid);
                continue;
            }
            int status = 0;
            try {
                for (int i = 0; i < rounds; ++i) {
                    // The tag identifies trial, writer and round, for example " 5-2-0".
                    const std::string t = " " + std::to_string(trial) + "-" + std::to_string(w) + "-" + std::to_string(i);
                    {
                        HiveRegistry active(file_);
                        // The result is ignored here. A write without a key throws, and the child
                        // then exits with status 1.
                        active.openKey(ConfigKey);
                        active.writeString("Configuratie", "1");
                        active.writeString("Naam1", "naam" + t);
                    }
                    // One accessor writes all three values under a single hold of the lock.
                    HiveRegistry settings(file_);
                    settings.openKey(sub);
                    settings.writeString("Host", "host" + t);
                    settings.writeString("User", "user" + t);
                    settings.writeString("Password", "wachtwoord" + t);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", w, e.what());
                status = 1;
            }
            ::_exit(status);
        }
        for (pid_t pid : children) {
            int status = -1;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        HiveRegistry registry(file_);
        QVERIFY(registry.openKey(sub));
        const std::string host = registry.readString("Host");
        // The winning host must come from this trial.
        QVERIFY(host.starts_with("host " + std::to_string(trial) + "-"));
        // User and password carry the same tag as host, so all three come from one writer and
        // round.
        QCOMPARE(registry.readString("User"), "user" + tag(host));
        QCOMPARE(registry.readString("Password"), "wachtwoord" + tag(host));
    }
    QCOMPARE(strayFiles(file_.parent_path()), QStringList());
}

// 100,000 values in one key: every value used to be checked against all
// earlier ones. The figure is printed; the bound only catches that. The
// file (2.3 MB) is beyond what the program reads, so the accessor here is
// given a larger bound.
void TestHive::largeHiveParsesInLinearTime()
{
    // 4,000,000 bytes, passed to the accessor and to HiveFile so that this file is not refused.
    constexpr std::size_t bound = 4000000;
    constexpr int count = 100000;
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\K]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Waarde" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    // Differs from "Waarde7" only in case, so it replaces that value rather than adding one.
    text += "\"waarde7\"=\"later\"\n";
    writeFile(file_, text);

    const auto start = std::chrono::steady_clock::now();
    // DefaultWait keeps the normal lock wait while only the size bound changes.
    HiveRegistry registry(file_, LockedHive::DefaultWait, bound);
    QVERIFY(registry.openKey("K"));
    // The last value is looked up in upper case.
    const std::string last = registry.readString("WAARDE99999");
    const auto parsed = std::chrono::steady_clock::now();
    registry.writeString("Waarde5", "anders");
    const auto written = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    qInfo("%d values: read %.1f ms, one value written %.1f ms", count, ms(parsed - start).count(), ms(written - parsed).count());

    QCOMPARE(last, std::string("99999"));
    // The later, lowercase line's text is the one kept.
    QCOMPARE(registry.readString("Waarde7"), std::string("later"));
    // A generous bound of 30 seconds.
    QVERIFY(ms(parsed - start).count() < 30000);
    const std::optional<Hive> h = HiveFile(file_, bound).load();
    // Still 100,000 values, because the duplicate replaced one.
    QCOMPARE(h->keys().front().values.size(), std::size_t(count));
    QCOMPARE(h->value("K", "Waarde5")->text, std::string("anders"));
}

void TestHive::oversizedHiveIsRefused_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("onRead"); // empty: read
    QTest::addColumn<QString>("onWrite"); // empty: written
    // The sizes shown use a decimal comma.
    const QString over = "is te groot (%1; hooguit 256 kB).";
    QTest::newRow("room for the writes") << qint64(MaxHiveBytes - 100) << QString() << QString();
    // A file exactly at the bound can be read, but any write would make it larger, so the write is
    // refused.
    QTest::newRow("at the bound") << qint64(MaxHiveBytes) << QString() << "zou te groot worden (257 kB; hooguit 256 kB).";
    // One byte over the bound is already shown as 257 kB.
    QTest::newRow("a byte over") << qint64(MaxHiveBytes + 1) << over.arg("257 kB") << over.arg("257 kB");
    // 111,000,000 bytes show as 111,0 MB, which counts 1,000,000 bytes to the MB.
    QTest::newRow("111 MB") << qint64(111000000) << over.arg("111,0 MB") << over.arg("111,0 MB");
    // 1,049,999 bytes round to 1,0 MB at one decimal.
    QTest::newRow("1 MB and a bit") << qint64(1049999) << over.arg("1,0 MB") << over.arg("1,0 MB");
}

// A hive far beyond the program's own (a whole registry exported) held the
// options dialog for half a minute. It is refused before it is read, by
// every reader and writer, with a message that names the file, and stays
// as it is; nor does a write make a file the next read would refuse.
void TestHive::oversizedHiveIsRefused()
{
    QFETCH(qint64, size);
    QFETCH(QString, onRead);
    QFETCH(QString, onWrite);
    // The configuration, then a comment up to size; a file beyond the
    // bound is never read, so it may as well be sparse.
    std::string text = std::string(Fixture) + ";";
    // Within the bound, the comment is filled with x and a final line end to exactly size bytes,
    // which assumes size is larger than Fixture.
    if (size <= qint64(MaxHiveBytes)) {
        text.resize(std::size_t(size) - 1, 'x');
        text += '\n';
    }
    writeFile(file_, text);
    // Over the bound, truncate extends the file with zero bytes, which the refusal never reads.
    QVERIFY(::truncate(file_.c_str(), size) == 0);
    const ino_t inode = inodeOf(file_);

    const QString file = QString("Registerbestand '%1' ").arg(QString::fromStdString(file_.string()));
    const QString readRefused = onRead.isEmpty() ? QString() : file + onRead;
    const QString writeRefused = onWrite.isEmpty() ? QString() : file + onWrite;
    QStringList thrown;
    // Each attempt adds one entry: an empty string on success or the exception's text.
    auto attempt = [&](auto work) {
        try {
            work();
            thrown << QString();
        } catch (const std::exception& e) {
            thrown << QString::fromUtf8(e.what());
        }
    };
    const auto start = std::chrono::steady_clock::now();
    attempt([&] { QVERIFY(HiveFile(file_).load()); });
    attempt([&] {
        HiveRegistry registry(file_);
        QVERIFY(registry.openKey(ConfigKey));
        QCOMPARE(registry.readString("Naam1"), std::string("Lokale server"));
    });
    // Without the create flag, as the file exists.
    attempt([&] { QVERIFY(HiveFile(file_).update([](Hive& h) { return h.setString(ConfigKey, "Naam2", "via update"); })); });
    attempt([&] {
        // The options dialog's OK: the write takes the lock and reads again.
        HiveRegistry registry(file_);
        QVERIFY(registry.openKey(ConfigKey));
        registry.writeString("Naam3", "via het register");
    });
    using ms = std::chrono::duration<double, std::milli>;
    qInfo("%lld bytes: four accessors in %.1f ms", static_cast<long long>(size),
          ms(std::chrono::steady_clock::now() - start).count());

    // A refused read stops the registry's write at its openKey; a refused
    // store follows the registry's own message.
    const QString registryWrite =
        !onRead.isEmpty() || onWrite.isEmpty() ? writeRefused : "Failed to set data for 'Naam3'\n" + writeRefused;
    QCOMPARE(thrown, (QStringList{readRefused, readRefused, writeRefused, registryWrite}));
    // Rows whose writes succeed changed the file, so the checks below do not apply to them.
    if (onWrite.isEmpty())
        return;
    // A refused file keeps its inode and size, and no temporary file is left.
    QCOMPARE(inodeOf(file_), inode);
    QCOMPARE(fs::file_size(file_), std::uintmax_t(size));
    QCOMPARE(strayFiles(file_.parent_path()), QStringList());
}

void TestHive::hiveThatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("named pipe") << "fifo"
                                << "is geen gewoon bestand.";
    QTest::newRow("link to a named pipe") << "link to fifo"
                                          << "is geen gewoon bestand.";
    QTest::newRow("device") << "link to /dev/zero"
                            << "is geen gewoon bestand.";
    QTest::newRow("folder") << "folder"
                            << "is een map, geen bestand.";
}

// Only a regular file is a hive. A named pipe in its place held every
// reader (the program's search, the setup) until a writer came; now each
// reader and writer refuses it at once and leaves it as it is.
void TestHive::hiveThatIsNoFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    // The folder next to file_ that the "link to fifo" row points at.
    const fs::path elsewhere = file_.parent_path() / "pijp";
    if (kind == "fifo")
        QVERIFY(::mkfifo(file_.c_str(), 0600) == 0);
    if (kind == "link to fifo") {
        QVERIFY(::mkfifo(elsewhere.c_str(), 0600) == 0);
        fs::create_symlink(elsewhere, file_);
    }
    if (kind == "link to /dev/zero")
        fs::create_symlink("/dev/zero", file_);
    if (kind == "folder")
        fs::create_directory(file_);

    // Opening a named pipe for reading can block until a writer appears, so the attempts run in a
    // child that is killed after 10 seconds.
    const std::optional<std::string> thrown = inChild(
        [this] {
            std::string messages;
            const auto attempt = [&](const std::function<void()>& work) {
                try {
                    work();
                    // A successful attempt adds "(gelezen)", which cannot match the expected
                    // refusals.
                    messages += "(gelezen)\n";
                } catch (const std::exception& e) {
                    messages += std::string(e.what()) + "\n";
                }
            };
            attempt([this] { HiveFile(file_).load(); });
            attempt([this] { HiveRegistry(file_).openKey(ConfigKey); });
            attempt([this] { HiveFile(file_).update([](Hive& h) { return h.setString(ConfigKey, "Naam2", "x"); }, true); });
            return messages;
        },
        std::chrono::seconds(10));
    QVERIFY2(thrown, "blocked");
    const QString message = QString("Registerbestand '%1' %2\n").arg(QString::fromStdString(file_.string()), refusal);
    // All three attempts, reading, opening a key and updating, must give the same refusal.
    QCOMPARE(QString::fromStdString(*thrown), message.repeated(3));
    struct stat st { };
    // lstat checks file_ itself, which must still be the pipe, link or folder and not a new
    // regular file.
    QVERIFY(::lstat(file_.c_str(), &st) == 0);
    QCOMPARE(bool(S_ISREG(st.st_mode)), false);
}

void TestHive::passwordMakesTheFilePrivate_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("holds"); // the password the file holds, if any
    QTest::addColumn<QString>("write"); // name=value, or "update" for HiveFile::update
    QTest::addColumn<int>("after");
    QTest::newRow("0644, a password written") << 0644 << ""
                                              << "Password=geheim" << 0600;
    QTest::newRow("0640, a password written") << 0640 << ""
                                              << "Password=geheim" << 0600;
    QTest::newRow("0604, a password written") << 0604 << ""
                                              << "Password=geheim" << 0600;
    // 0755 turns into 0700: group and others lose every bit, while the owner keeps the execute
    // bit.
    QTest::newRow("0755, a password written") << 0755 << ""
                                              << "Password=geheim" << 0700;
    // A password already in the file is enough, even when another value is written.
    QTest::newRow("0644 with a password, the host written") << 0644 << "geheim"
                                                            << "Host=elders" << 0600;
    QTest::newRow("0644, a password stored by update") << 0644 << ""
                                                       << "update" << 0600;
    // An empty password does not count, so the mode stays.
    QTest::newRow("0644, an empty password written") << 0644 << ""
                                                     << "Password=" << 0644;
    QTest::newRow("0640, no password") << 0640 << ""
                                       << "Host=elders" << 0640;
}

// A file others may read keeps that, except once it holds a password: then
// it is its owner's alone (an existing 0644 file used to stay 0644).
void TestHive::passwordMakesTheFilePrivate()
{
    QFETCH(int, before);
    QFETCH(QString, holds);
    QFETCH(QString, write);
    QFETCH(int, after);
    const std::string sub = std::string(ConfigKey) + "\\1";
    std::string text = Fixture;
    // Appended to the end of Fixture, which puts it under the \1 subkey.
    if (!holds.isEmpty())
        text += "\"Password\"=\"" + holds.toStdString() + "\"\n";
    writeFile(file_, text);
    QVERIFY(::chmod(file_.c_str(), mode_t(before)) == 0);

    if (write == "update") {
        QVERIFY(HiveFile(file_).update([&](Hive& h) { return h.setString(sub, "Password", "geheim"); }));
    } else {
        // "Password=" splits into the name and an empty value, so index 1 always exists.
        const QStringList nameValue = write.split('=');
        HiveRegistry registry(file_);
        QVERIFY(registry.openKey(sub));
        registry.writeString(nameValue[0].toStdString(), nameValue[1].toStdString());
        // The same accessor reads the value back after its write.
        QCOMPARE(registry.readString(nameValue[0].toStdString()), nameValue[1].toStdString());
    }
    QCOMPARE(modeOf(file_), mode_t(after));
    QCOMPARE(strayFiles(file_.parent_path()), QStringList());
}

void TestHive::hivePathFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("expected");
    // The explicit variable wins over XDG_CONFIG_HOME and HOME.
    QTest::newRow("explicit") << QByteArray("/r/x.reg") << QByteArray("/xdg") << QByteArray("/h") << QByteArray("/r/x.reg");
    // A variable that is set but empty counts as absent, so XDG_CONFIG_HOME decides.
    QTest::newRow("empty explicit") << QByteArray("") << QByteArray("/xdg") << QByteArray("/h")
                                    << QByteArray("/xdg/kwisvinder/registry.reg");
    QTest::newRow("home") << QByteArray() << QByteArray() << QByteArray("/h") << QByteArray("/h/.config/kwisvinder/registry.reg");
    // A relative XDG_CONFIG_HOME is ignored, and HOME is used instead.
    QTest::newRow("relative xdg") << QByteArray() << QByteArray("rel") << QByteArray("/h")
                                  << QByteArray("/h/.config/kwisvinder/registry.reg");
}

void TestHive::hivePathFromEnvironment()
{
    QFETCH(QByteArray, registry);
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, expected);

    const char* names[] = {"KWISVINDER_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    const QByteArray values[] = {registry, xdg, home};
    QByteArray saved[3];
    bool had[3];
    // A null value unsets the variable, while an empty but non-null value sets it to empty. The
    // previous state is saved so it can be restored.
    for (int i = 0; i < 3; ++i) {
        had[i] = qEnvironmentVariableIsSet(names[i]);
        saved[i] = qgetenv(names[i]);
        if (values[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], values[i]);
    }
    // The path is taken before KWISVINDER_REGISTRY is pointed at the test file.
    const std::string path = hivePath().string();

    // openRegistry() follows the same path.
    qputenv("KWISVINDER_REGISTRY", QByteArray::fromStdString(file_.string()));
    writeFile(file_, Fixture);
    // The file is Fixture, so openKey succeeds only if openRegistry used the variable.
    const bool opened = openRegistry()->openKey(ConfigKey);

    // The environment is restored before the checks, because a failing QCOMPARE returns from the
    // function and would skip the restore.
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            qputenv(names[i], saved[i]);
        else
            qunsetenv(names[i]);
    }
    QCOMPARE(QByteArray::fromStdString(path), expected);
    QVERIFY(opened);
}

// The tests need no GUI, so QTEST_GUILESS_MAIN runs them with a QCoreApplication.
QTEST_GUILESS_MAIN(TestHive)
#include "tst_hive.moc"
