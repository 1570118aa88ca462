/*
 * Loads the KEY=VALUE lines a test server's script wrote and turns them into addresses, paths and
 * a Maildir writer for that server. load() keeps only POSTERAK_<SERVER>_<NAME> keys whose server
 * part matches the first such key, so one file yields one server's values. resetMailbox() then
 * rewrites a user's Maildir with that user's sample mail, in the line-end style the file names.
 */
#include "TestServerEnv.h"

#include "SampleMail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace posterak::testing {

bool TestServerEnv::load(const QString& envFile, QString* error)
{
    QFile file(envFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The folder holding the env file names the server; for example, .../NAME/env gives NAME.
        const QString server = QFileInfo(envFile).dir().dirName();
        *error = u"%1 is missing: the test server is not running (ctest starts it with the fixture %2_start; "
                 "tests/support/%2.sh starts it by hand)"_s.arg(envFile, server);
        return false;
    }
    // Group 1 is the server part in capitals and group 2 the rest of the key; for example,
    // POSTERAK_ABC_POP3_PORT gives ABC and POP3_PORT.
    static const QRegularExpression key(u"^POSTERAK_([A-Z]+)_(.+)$"_s);
    QString prefix;
    QHash<QString, QString> values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // Lines with no '=', or starting with one (blank lines among them), are skipped.
        if (equals <= 0) {
            continue;
        }
        // Only the text before the first '=' is the key, so a value keeps any further '=' signs.
        const QRegularExpressionMatch match = key.match(line.left(equals));
        if (!match.hasMatch()) {
            continue;
        }
        // The first matching key fixes the server, and keys for any other server are ignored.
        if (prefix.isEmpty()) {
            prefix = match.captured(1);
        }
        if (match.captured(1) == prefix) {
            values.insert(match.captured(2), line.mid(equals + 1));
        }
    }
    // With no matching key at all, the name stays empty and the checks below fail.
    m_name = prefix.toLower();
    bool pop3Ok = false;
    bool pop3sOk = false;
    // A missing or non-numeric port fails toUShort(), which the check below catches. The OAuth
    // port is optional and reads 0 when absent.
    m_pop3Port = values.value(u"POP3_PORT"_s).toUShort(&pop3Ok);
    m_pop3sPort = values.value(u"POP3S_PORT"_s).toUShort(&pop3sOk);
    m_oauthPort = values.value(u"OAUTH_PORT"_s).toUShort();
    m_caFile = values.value(u"CA"_s);
    m_password = values.value(u"PASSWORD"_s);
    m_users = values.value(u"USERS"_s).split(u',', Qt::SkipEmptyParts);
    m_mailRoot = values.value(u"MAIL"_s);
    const QString lineEnds = values.value(u"MAIL_LINE_ENDS"_s);
    // Anything other than "lf" picks CR LF here, but only "lf" or "crlf" pass the check below.
    m_lineEnds = lineEnds == "lf"_L1 ? MaildirWriter::LineEnds::Lf : MaildirWriter::LineEnds::Crlf;
    if (!pop3Ok || !pop3sOk || m_caFile.isEmpty() || m_password.isEmpty() || m_mailRoot.isEmpty() ||
        (lineEnds != "lf"_L1 && lineEnds != "crlf"_L1)) {
        *error = u"%1 is incomplete"_s.arg(envFile);
        return false;
    }
    return true;
}

// Uses the same port as plainServer(), written without a scheme.
QString TestServerEnv::stlsServer() const
{
    return u"127.0.0.1:%1"_s.arg(m_pop3Port);
}

QString TestServerEnv::tlsServer() const
{
    return u"pop3s://127.0.0.1:%1"_s.arg(m_pop3sPort);
}

QString TestServerEnv::plainServer() const
{
    return u"pop3://127.0.0.1:%1"_s.arg(m_pop3Port);
}

QString TestServerEnv::certificateFile() const
{
    // Both scripts keep the throw-away authority and the certificate it issued side by side.
    return QFileInfo(m_caFile).dir().filePath(u"server.crt"_s);
}

QString TestServerEnv::maildir(const QString& user) const
{
    // For example, mail root /srv/mail and user u1 give /srv/mail/u1/Maildir.
    return m_mailRoot + u'/' + user + u"/Maildir"_s;
}

MaildirWriter TestServerEnv::maildirWriter(const QString& user) const
{
    return MaildirWriter(maildir(user), m_lineEnds);
}

// Clears the Maildir, then adds the sample messages in order and stops at the first error; an
// empty string means success. A user with no sample mail ends with an empty Maildir.
QString TestServerEnv::resetMailbox(const QString& user) const
{
    MaildirWriter writer = maildirWriter(user);
    QString error = writer.clear();
    const SampleMailbox box = SampleMail::mailbox(user);
    for (qsizetype i = 0; error.isEmpty() && i < box.messages.size(); ++i) {
        error = writer.add(box.messages.at(i).raw);
    }
    return error;
}

} // namespace posterak::testing
