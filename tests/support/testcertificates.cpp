// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/testcertificates.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Every failure this file checks ends here, so callers of the constructor, issue and openssl all
// get one exception type with the reason as its text.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Small and quick to make: a P-256 key.
const QStringList NewKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// Sets the mode outright rather than adding to it: owner read and write, group and others read
// only, whatever mode openssl created the file with.
void readableByAll(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

TestCertificates::TestCertificates()
{
    // QTemporaryDir can fail to create its folder, so this is checked before openssl is asked to
    // write into a path that may not exist.
    if (!dir_.isValid())
        fail(QStringLiteral("no temporary folder for the certificates"));
    // Group and others get execute as well as read on the folder: without the traverse bit, a
    // server running as another user could not open the readable files inside it, whatever their
    // own modes.
    QFile::setPermissions(dir_.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                              QFile::ReadOther | QFile::ExeOther);
    // A self-signed CA in one step: req with -x509 writes a certificate instead of a request, and
    // its unencrypted key goes to ca.key, which issue signs with later.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + NewKey +
            QStringList{QStringLiteral("-keyout"), dir_.filePath(QStringLiteral("ca.key")), QStringLiteral("-out"), caFile(),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Kwisvinder test CA")});
    // Only the CA certificate is opened to all; ca.key keeps the mode openssl gave it.
    readableByAll(caFile());
}

QString TestCertificates::caFile() const
{
    return dir_.filePath(QStringLiteral("ca.pem"));
}

TestCertificates::Issued TestCertificates::issue(const QString& base, const QStringList& names)
{
    // All files of one certificate are named from base, so issuing the same base twice replaces
    // the earlier files.
    const Issued issued{dir_.filePath(base + QStringLiteral(".pem")), dir_.filePath(base + QStringLiteral(".key"))};
    const QString request = dir_.filePath(base + QStringLiteral(".csr"));
    const QString extensions = dir_.filePath(base + QStringLiteral(".ext"));

    static const QRegularExpression isAddress(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    QStringList alternatives;
    for (const QString& name : names)
        alternatives << (isAddress.match(name).hasMatch() ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + name;
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly) ||
        ext.write(QStringLiteral("subjectAltName=%1\n").arg(alternatives.join(QLatin1Char(','))).toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(extensions));
    ext.close();

    openssl(QStringList{QStringLiteral("req")} + NewKey +
            QStringList{QStringLiteral("-keyout"), issued.key, QStringLiteral("-out"), request, QStringLiteral("-subj"),
                        QStringLiteral("/CN=") + names.value(0)});
    // Signs the request with the CA key; -CAcreateserial lets openssl create the CA's serial file
    // on first use, and -extfile adds the subjectAltName line.
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"), caFile(),
             QStringLiteral("-CAkey"), dir_.filePath(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-out"), issued.certificate, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             extensions});
    readableByAll(issued.certificate);
    readableByAll(issued.key);
    return issued;
}

QStringList TestCertificates::serverArguments(const Issued& issued)
{
    // For base "server" this gives "--ssl-cert=<folder>/server.pem" and
    // "--ssl-key=<folder>/server.key".
    return {QStringLiteral("--ssl-cert=") + issued.certificate, QStringLiteral("--ssl-key=") + issued.key};
}

void TestCertificates::openssl(const QStringList& arguments)
{
    QProcess process;
    // Merged channels, so the failure text below carries openssl's diagnostics along with its
    // normal output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished also returns false when openssl cannot be started at all, and errorString
    // then gives the reason; a crash or a non-zero exit fails as well.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("openssl %1 failed: %2 %3")
                 .arg(arguments.join(QLatin1Char(' ')), process.errorString(), QString::fromLocal8Bit(process.readAll())));
}
