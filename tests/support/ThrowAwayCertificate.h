#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace posterak::test {

// A certificate and its key made with openssl for a test, valid for two days, in a folder of the test's; the
// files are named after `name`, so several certificates share one folder.
struct ThrowAwayCertificate
{
    QSslCertificate certificate;
    QSslKey key;
    QString authorityFile; // the PEM of the authority that issued it; empty for a self-signed one

    // Issued for hostName (its subject's CN and its DNS name) by a throw-away authority of its own.
    static ThrowAwayCertificate issued(const QString& dir, const QString& name, const QString& hostName);
    // Signed by itself, for hostName.
    static ThrowAwayCertificate selfSigned(const QString& dir, const QString& name, const QString& hostName);

    // openssl failed.
    bool isNull() const { return certificate.isNull() || key.isNull(); }

    // Whether openssl can be started here: not from a Windows test program under Wine, where TLS through Schannel
    // is tested end to end against the test Dovecot instead.
    static bool canMake();
};

} // namespace posterak::test

// Skips the test function where no certificate can be made (see canMake()).
#define SKIP_WITHOUT_THROW_AWAY_CERTIFICATES()                                                                         \
    do {                                                                                                               \
        if (!posterak::test::ThrowAwayCertificate::canMake()) {                                                        \
            QSKIP("openssl cannot be started here to make a test certificate");                                        \
        }                                                                                                              \
    } while (false)
