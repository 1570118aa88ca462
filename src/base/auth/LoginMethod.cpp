/*
 * Maps each login method to its settings word and its editor label through the single METHODS
 * table, and keeps the per-account methods in a QSettings array group. The key, label and parsing
 * functions all search that table, so a new row serves all of them. LoginMethods never edits
 * entries in place: set() reads the whole array, changes the list in memory and rewrites the
 * group. Accounts missing from the list count as Password, which is why storing Password only
 * drops an entry.
 */
#include "base/auth/LoginMethod.h"

#include "base/pop3/ServerAddress.h"

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace posterak {

bool isOAuth(LoginMethod method)
{
    return method == LoginMethod::Google || method == LoginMethod::Microsoft;
}

namespace {

const QString GROUP = u"LoginMethods"_s;

struct MethodRow
{
    LoginMethod method;
    const char16_t* key;
    const char* label; // Czech, translated where it is shown
};

// One row per method: the word of posterak.ini and the command line, and what the editor shows.
constexpr MethodRow METHODS[] = {
    {LoginMethod::Password, u"heslo", QT_TRANSLATE_NOOP("LoginMethod", "Heslo")},
    {LoginMethod::KeyringPassword, u"klicenka", QT_TRANSLATE_NOOP("LoginMethod", "Heslo v klíčence")},
    {LoginMethod::Google, u"google", QT_TRANSLATE_NOOP("LoginMethod", "Google")},
    {LoginMethod::Microsoft, u"microsoft", QT_TRANSLATE_NOOP("LoginMethod", "Microsoft")},
};

// A linear search that relies on every LoginMethod having a row in METHODS.
const MethodRow& rowOf(LoginMethod method)
{
    return *std::find_if(std::begin(METHODS), std::end(METHODS),
                         [method](const MethodRow& row) { return row.method == method; });
}

} // namespace

QList<LoginMethod> allMethods()
{
    QList<LoginMethod> methods;
    for (const MethodRow& row : METHODS) {
        methods.append(row.method);
    }
    return methods;
}

QString methodKey(LoginMethod method)
{
    return QString::fromUtf16(rowOf(method).key);
}

std::optional<LoginMethod> methodFromKey(const QString& key)
{
    for (const MethodRow& row : METHODS) {
        // The input is trimmed and lower-cased before the comparison, so " Google " matches the
        // row "google", while the table's own words are already lower case.
        if (QString::fromUtf16(row.key) == key.trimmed().toLower()) {
            return row.method;
        }
    }
    return std::nullopt;
}

QString methodLabel(LoginMethod method)
{
    return QCoreApplication::translate("LoginMethod", rowOf(method).label);
}

QString applicationPasswordHint(const QString& server, LoginMethod method)
{
    // OAuth methods take no typed password, so they get no hint.
    if (isOAuth(method)) {
        return {};
    }
    // A server field that does not parse yields no hint rather than an error.
    const pop3::Result<pop3::ServerAddress> address = pop3::ServerAddress::parse(server);
    if (!address.ok()) {
        return {};
    }
    // The host is lower-cased so that "POP.GMAIL.COM" matches the same as "pop.gmail.com".
    const QString host = address.value().host().toLower();
    if (host == "pop.gmail.com"_L1 || host == "pop.googlemail.com"_L1) {
        return QCoreApplication::translate("LoginMethod",
                                           "Gmail s dvoufázovým ověřením přijme jen heslo aplikace (Účet Google → "
                                           "Zabezpečení → Hesla aplikací), nebo zvolte přihlášení Google.");
    }
    if (host == "pop3.seznam.cz"_L1 || host == "pop.seznam.cz"_L1) {
        return QCoreApplication::translate(
            "LoginMethod", "Seznam.cz se dvoufázovým ověřením přijme jen heslo aplikace (Nastavení účtu → Hesla pro "
                           "aplikace).");
    }
    return {};
}

QString suggestedServer(LoginMethod method, const QString& current)
{
    const QString typed = current.trimmed();
    // The user's own text is kept: with Google, "  " or "pop3." becomes the Gmail address, but
    // "pop.example.cz" comes back unchanged. A password method always gets back current untrimmed.
    if (!isOAuth(method) || !(typed.isEmpty() || typed == "pop3."_L1)) {
        return current;
    }
    return method == LoginMethod::Google ? u"pop3s://pop.gmail.com:995"_s : u"pop3s://outlook.office365.com:995"_s;
}

LoginMethods::LoginMethods(QSettings& settings) : m_settings(settings)
{
}

QList<LoginMethods::Entry> LoginMethods::read() const
{
    QList<Entry> entries;
    // Rows whose method word does not parse are skipped, so such an account falls back to Password
    // through of().
    const int size = m_settings.beginReadArray(GROUP);
    for (int i = 0; i < size; ++i) {
        m_settings.setArrayIndex(i);
        const std::optional<LoginMethod> method = methodFromKey(m_settings.value(u"method"_s).toString());
        if (method) {
            entries.append({m_settings.value(u"server"_s).toString(), m_settings.value(u"user"_s).toString(), *method});
        }
    }
    m_settings.endArray();
    return entries;
}

void LoginMethods::write(const QList<Entry>& entries)
{
    // The whole group is removed first, so that rows of a longer old list do not stay behind the
    // new, shorter array.
    m_settings.remove(GROUP);
    m_settings.beginWriteArray(GROUP, int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        m_settings.setArrayIndex(i);
        m_settings.setValue(u"server"_s, entries[i].server);
        m_settings.setValue(u"user"_s, entries[i].user);
        m_settings.setValue(u"method"_s, methodKey(entries[i].method));
    }
    m_settings.endArray();
}

LoginMethod LoginMethods::of(const QString& server, const QString& user) const
{
    // The array is read again on each call. Server and user must match exactly, case included, and
    // the first match wins.
    for (const Entry& entry : read()) {
        if (entry.server == server && entry.user == user) {
            return entry.method;
        }
    }
    return LoginMethod::Password;
}

void LoginMethods::set(const QString& server, const QString& user, LoginMethod method)
{
    QList<Entry> entries = read();
    // Every entry of the account is dropped, duplicates included. A kept method is then appended
    // at the end, so the list's order can change.
    entries.removeIf([&](const Entry& entry) { return entry.server == server && entry.user == user; });
    if (method != LoginMethod::Password) {
        entries.append({server, user, method});
    }
    write(entries);
}

} // namespace posterak
