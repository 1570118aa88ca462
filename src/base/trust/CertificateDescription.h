#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace posterak::trust {

// What a certificate says of itself, as the certificate window and posterak-cli show it, and the certificate itself.
// The engine reads it from the handshake (trust::describe), so that nothing else needs the TLS library's types. Every
// text comes from the server and is cleaned for display; the labels and the date format are the caller's.
struct CertificateDescription
{
    QString subject; // "CN=mail.example.cz, O=Example", the usual attributes in the usual order
    QString issuer;
    QStringList alternativeNames; // "DNS mail.example.cz", "IP 192.0.2.1", "e-mail postmaster@example.cz"
    QDateTime validFrom;          // UTC
    QDateTime validUntil;
    QString fingerprint;       // SHA-256, as pins hold it
    QString issuerDisplayName; // the issuer's own short name, as the server sent it (not cleaned)
    QByteArray der;            // the certificate
};

} // namespace posterak::trust
