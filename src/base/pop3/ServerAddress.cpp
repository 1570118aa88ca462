/*
 * Parses an account's server text into host, port and security, and refuses everything else with
 * an ErrorCode::Resolve error that names the reason. parse() first strips an optional scheme,
 * which sets the security and, for pop3s, the default port. It then reads the host one of three
 * ways: bracketed IPv6 with an optional port, bare IPv6 without a port, or a name with an optional
 * port. Finally it checks the port digits. isIpv6() and ipv6Groups() validate IPv6 by counting
 * 16-bit groups on each side of "::".
 */
#include "base/pop3/ServerAddress.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace posterak::pop3 {

using namespace Qt::StringLiterals;

namespace {

Error badAddress(const QString& why)
{
    Error error;
    error.code = ErrorCode::Resolve;
    // Every refusal from parse() carries ErrorCode::Resolve, with the reason appended to a fixed
    // translated prefix.
    error.text = QCoreApplication::translate("ServerAddress", "Neplatná adresa serveru: ") + why;
    return error;
}

// Letters (international names included), digits, '-', '.', '_': what a host name may hold before IDNA.
bool isHostName(const QString& host)
{
    // An empty host passes here; parse() rejects it on its own.
    return std::all_of(host.begin(), host.end(),
                       [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_'; });
}

// The groups of an IPv6 address on one side of "::", as RFC 4291 section 2.2 writes them; the last may be an IPv4
// address in dots (two groups). -1 when they are not.
int ipv6Groups(QStringView part, bool lastPart)
{
    // An empty side of "::" holds no groups, as with the head of "::1".
    if (part.isEmpty()) {
        return 0;
    }
    const QList<QStringView> groups = part.split(u':');
    int count = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView group = groups.at(i);
        if (lastPart && i + 1 == groups.size() && group.contains(u'.')) {
            const QList<QStringView> bytes = group.split(u'.');
            if (bytes.size() != 4) {
                return -1;
            }
            for (const QStringView byte : bytes) {
                bool ok = false;
                // A byte must have 1 to 3 characters, start with a digit and be at most 255. A
                // failing byte such as "256" or "" invalidates the whole part.
                if (byte.isEmpty() || byte.size() > 3 || byte.toUInt(&ok) > 255 || !ok || !byte.front().isDigit()) {
                    return -1;
                }
            }
            count += 2;
            continue;
        }
        // A group must be 1 to 4 hex digits. An empty group, left by ":::" or a stray leading ':',
        // fails here.
        if (group.isEmpty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), [](QChar c) {
                const char16_t u = c.unicode();
                return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
            })) {
            return -1;
        }
        ++count;
    }
    return count;
}

// An IPv6 address, with a zone ("%eth0", RFC 4007) where it has one.
bool isIpv6(QStringView text)
{
    const qsizetype percent = text.indexOf(u'%');
    if (percent >= 0) {
        // A '%' with nothing after it is refused. Otherwise the zone is only cut off, not checked.
        if (percent + 1 == text.size()) {
            return false;
        }
        text = text.first(percent);
    }
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0) {
        // Without "::", all eight groups must be written, as in "1:2:3:4:5:6:7:8".
        return ipv6Groups(text, true) == 8;
    }
    // A second "::" is refused.
    if (text.indexOf(u"::", gap + 1) >= 0) {
        return false;
    }
    const int head = ipv6Groups(text.first(gap), false);
    const int tail = ipv6Groups(text.sliced(gap + 2), true);
    // "::" stands for at least one group, so the written groups total at most 7. For "1::8" that
    // is 1 + 1 = 2.
    return head >= 0 && tail >= 0 && head + tail <= 7;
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
        // The scheme is case-insensitive. pop3s moves the default port to 995, which an explicit
        // port below still overrides.
        if (name == u"pop3s"_s) {
            address.m_security = Security::Tls;
            address.m_port = POP3S_PORT;
        } else if (name == u"pop3"_s) {
            // pop3 keeps port 110 and only changes the security.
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
        // The host is kept without its brackets: "[::1]:1100" gives host "::1" and port text
        // "1100".
        address.m_host = rest.sliced(1, close - 1);
        const QString after = rest.sliced(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':')) {
            return badAddress(QCoreApplication::translate("ServerAddress", "za „]“ smí být jen port"));
        }
        portText = after.mid(1);
        if (after.startsWith(u':') && portText.isEmpty()) {
            return badAddress(QCoreApplication::translate("ServerAddress", "chybí číslo portu"));
        }
        // Brackets may hold only IPv6, so "[mail]" is refused even though "mail" is a valid name.
        if (!isIpv6(address.m_host)) {
            return badAddress(
                QCoreApplication::translate("ServerAddress", "v hranatých závorkách smí být jen adresa IPv6"));
        }
    } else if (rest.count(u':') > 1) {
        // A bare IPv6 literal: without brackets it cannot carry a port.
        if (!isIpv6(rest)) {
            return badAddress(QCoreApplication::translate("ServerAddress", "neplatná adresa IPv6"));
        }
        // The whole text is the host, and the port stays the scheme's default.
        address.m_host = rest;
    } else {
        const qsizetype colon = rest.indexOf(u':');
        // A single colon splits host from port, as in "mail:1100".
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
        // The text must be all digits, convert cleanly and fall within 1..65535, so "0", "70000"
        // and "1e3" are refused.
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
