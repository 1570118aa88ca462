#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

namespace posterak::trust {

// What a certificate says of itself, as the certificate window and posterak-cli show it. Every text comes
// from the server and is cleaned for display; the labels and the date format are the caller's.
struct CertificateDescription
{
    QString subject; // "CN=mail.example.cz, O=Example", the usual attributes in the usual order
    QString issuer;
    QStringList alternativeNames; // "DNS mail.example.cz", "IP 192.0.2.1", "e-mail postmaster@example.cz"
    QDateTime validFrom;          // UTC
    QDateTime validUntil;
    QString fingerprint; // SHA-256, as pins hold it

    static CertificateDescription of(const QSslCertificate& certificate);
};

} // namespace posterak::trust
