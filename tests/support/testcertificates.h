// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Certificates of one test program's own, made with the openssl tool: a CA
// and server certificates it signs, each for the names given. The files are
// readable by anyone, so a server running as another system user reads them
// too. Errors raise std::runtime_error.
class TestCertificates {
public:
    struct Issued {
        QString certificate; // PEM
        QString key; // PEM, unencrypted
    };

    TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The CA's certificate: what a configuration names to check a server by.
    QString caFile() const;
    // A server certificate signed by the CA for names, each an IPv4 address
    // or a DNS name; the first is also its common name. base names its files.
    Issued issue(const QString& base, const QStringList& names);
    // The server's options for a certificate.
    static QStringList serverArguments(const Issued& issued);

private:
    void openssl(const QStringList& arguments);

    QTemporaryDir dir_;
};
