/*
 * Turns certificates into CertificateDescription values for display and pinning. describe() joins
 * the subject and the issuer attributes into one line each, lists the alternative names with their
 * kind, converts the validity dates to UTC, and keeps the DER together with its fingerprint from
 * CertificatePins. The chain overload describes each certificate in order.
 */
#include "engine/trust/DescribeCertificate.h"

#include "base/text/DisplayText.h"
#include "base/trust/CertificatePins.h"

#include <QMultiMap>
#include <utility>

namespace posterak::trust {

using namespace Qt::StringLiterals;

namespace {

// A certificate may hold many names; a window or a terminal line needs only as many as anyone reads.
constexpr int FIELD_LENGTH = 1000;

// Info is any callable from an attribute to its values, so subject and issuer share this code;
// attributes follow the table's order, and each value becomes its own part, so two OU values give
// "OU=a, OU=b".
template <typename Info> QString distinguishedName(Info info)
{
    static const std::pair<QSslCertificate::SubjectInfo, QString> ATTRIBUTES[] = {
        {QSslCertificate::CommonName, u"CN"_s},
        {QSslCertificate::Organization, u"O"_s},
        {QSslCertificate::OrganizationalUnitName, u"OU"_s},
        {QSslCertificate::LocalityName, u"L"_s},
        {QSslCertificate::StateOrProvinceName, u"ST"_s},
        {QSslCertificate::CountryName, u"C"_s},
    };
    QStringList parts;
    for (const auto& [attribute, label] : ATTRIBUTES) {
        for (const QString& value : info(attribute)) {
            parts.append(label + u'=' + value);
        }
    }
    // The joined line is cleaned as one field with FIELD_LENGTH as its limit, so the many names a
    // certificate may hold still yield one bounded line.
    return displaytext::cleanDisplayText(parts.join(u", "_s), FIELD_LENGTH);
}

} // namespace

CertificateDescription describe(const QSslCertificate& certificate)
{
    CertificateDescription description;
    description.subject = distinguishedName([&](QSslCertificate::SubjectInfo a) { return certificate.subjectInfo(a); });
    description.issuer = distinguishedName([&](QSslCertificate::SubjectInfo a) { return certificate.issuerInfo(a); });
    const auto names = certificate.subjectAlternativeNames();
    // The multimap gives one entry per name, grouped by kind; each one becomes a line such as "DNS
    // mail.example.org".
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        QString kind;
        switch (it.key()) {
        case QSsl::DnsEntry:
            kind = u"DNS"_s;
            break;
        case QSsl::IpAddressEntry:
            kind = u"IP"_s;
            break;
        case QSsl::EmailEntry:
            kind = u"e-mail"_s;
            break;
        }
        description.alternativeNames.append(displaytext::cleanDisplayText(kind + u' ' + it.value(), FIELD_LENGTH));
    }
    // UTC, so the dates shown do not depend on the local time zone.
    description.validFrom = certificate.effectiveDate().toUTC();
    description.validUntil = certificate.expiryDate().toUTC();
    description.der = certificate.toDer();
    // The fingerprint comes from the same DER that is kept, so a pin compared with it matches the
    // stored certificate.
    description.fingerprint = CertificatePins::fingerprint(description.der);
    description.issuerDisplayName = certificate.issuerDisplayName();
    return description;
}

} // namespace posterak::trust

namespace posterak::trust {

// One description per certificate, in the chain's order; an empty chain gives an empty list.
QList<CertificateDescription> describe(const QList<QSslCertificate>& chain)
{
    QList<CertificateDescription> described;
    described.reserve(chain.size());
    for (const QSslCertificate& certificate : chain) {
        described.append(describe(certificate));
    }
    return described;
}

} // namespace posterak::trust
