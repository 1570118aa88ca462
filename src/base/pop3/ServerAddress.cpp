#include "base/pop3/ServerAddress.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>

namespace posterak::pop3 {

using namespace Qt::StringLiterals;

namespace {

Error badAddress(const QString& why)
{
    Error error;
    error.code = ErrorCode::Resolve;
    error.text = QCoreApplication::translate("ServerAddress", "Neplatná adresa serveru: ") + why;
    return error;
}

// Letters (international names included), digits, '-', '.', '_': what a host name may hold before IDNA.
bool isHostName(const QString& host)
{
    return std::all_of(host.begin(), host.end(),
                       [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_'; });
}

} // namespace

posterak::Result<ServerAddress> ServerAddress::parse(const QString& text)
{
    ServerAddress address;
    QString rest = text.trimmed();
    if (rest.isEmpty()) {
        return badAddress(QCoreApplication::translate("ServerAddress", "adresa je prázdná"));
    }
    const qsizetype scheme = rest.indexOf(u"://"_s);
    if (scheme >= 0) {
        const QString name = rest.first(scheme).toLower();
        if (name == u"pop3s"_s) {
            address.m_security = Security::Tls;
            address.m_port = POP3S_PORT;
        } else if (name == u"pop3"_s) {
            address.m_security = Security::Plain;
        } else {
            return badAddress(QCoreApplication::translate("ServerAddress", "neznámý protokol „%1“").arg(name));
        }
        rest = rest.sliced(scheme + 3);
        if (rest.endsWith(u'/')) {
            rest.chop(1);
        }
    }

    QString portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            return badAddress(QCoreApplication::translate("ServerAddress", "chybí „]“"));
        }
        address.m_host = rest.sliced(1, close - 1);
        const QString after = rest.sliced(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':')) {
            return badAddress(QCoreApplication::translate("ServerAddress", "za „]“ smí být jen port"));
        }
        portText = after.mid(1);
        if (after.startsWith(u':') && portText.isEmpty()) {
            return badAddress(QCoreApplication::translate("ServerAddress", "chybí číslo portu"));
        }
        if (QHostAddress(address.m_host).protocol() != QAbstractSocket::IPv6Protocol) {
            return badAddress(
                QCoreApplication::translate("ServerAddress", "v hranatých závorkách smí být jen adresa IPv6"));
        }
    } else if (rest.count(u':') > 1) {
        // A bare IPv6 literal: without brackets it cannot carry a port.
        if (QHostAddress(rest).protocol() != QAbstractSocket::IPv6Protocol) {
            return badAddress(QCoreApplication::translate("ServerAddress", "neplatná adresa IPv6"));
        }
        address.m_host = rest;
    } else {
        const qsizetype colon = rest.indexOf(u':');
        address.m_host = colon < 0 ? rest : rest.first(colon);
        if (colon >= 0) {
            portText = rest.sliced(colon + 1);
            if (portText.isEmpty()) {
                return badAddress(QCoreApplication::translate("ServerAddress", "chybí číslo portu"));
            }
        }
        if (address.m_host.isEmpty() || !isHostName(address.m_host)) {
            return badAddress(QCoreApplication::translate("ServerAddress", "neplatný název serveru"));
        }
    }

    if (!portText.isEmpty()) {
        const bool digits = std::all_of(portText.begin(), portText.end(), [](QChar c) { return c.isDigit(); });
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!digits || !ok || port == 0 || port > 65535) {
            return badAddress(QCoreApplication::translate("ServerAddress", "neplatné číslo portu"));
        }
        address.m_port = quint16(port);
    }
    return address;
}

QString ServerAddress::host() const
{
    return m_host;
}

quint16 ServerAddress::port() const
{
    return m_port;
}

ServerAddress::Security ServerAddress::security() const
{
    return m_security;
}

} // namespace posterak::pop3
