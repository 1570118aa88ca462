/*
 * Reads the key=value env file that the test Dovecot's start script writes and keeps its ports, CA
 * file, password, users and mail root. It builds server addresses and maildir paths from these
 * values, and resetMailbox rewrites a user's maildir with the sample messages. The other methods
 * only give usable values after load() has returned true.
 */
#include "DovecotEnv.h"

#include "MaildirWriter.h"
#include "SampleMail.h"

#include <QFile>
#include <QHash>

using namespace Qt::StringLiterals;

namespace posterak::testing {

bool DovecotEnv::load(const QString& envFile, QString* error)
{
    QFile file(envFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = u"%1 is missing: the test Dovecot is not running (ctest starts it with the fixture "
                 "dovecot_start; tests/support/dovecot.sh starts it by hand)"_s.arg(envFile);
        return false;
    }
    QHash<QString, QString> values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // Lines without '=' or with an empty key are skipped; the value is everything after the
        // first '=', so "A=b=c" gives "b=c", and a repeated key keeps the later line.
        if (equals > 0) {
            values.insert(line.left(equals), line.mid(equals + 1));
        }
    }
    bool pop3Ok = false;
    bool pop3sOk = false;
    // toUShort fails for a missing value, a non-number or anything above 65535.
    m_pop3Port = values.value(u"POSTERAK_DOVECOT_POP3_PORT"_s).toUShort(&pop3Ok);
    m_pop3sPort = values.value(u"POSTERAK_DOVECOT_POP3S_PORT"_s).toUShort(&pop3sOk);
    m_caFile = values.value(u"POSTERAK_DOVECOT_CA"_s);
    m_password = values.value(u"POSTERAK_DOVECOT_PASSWORD"_s);
    // SkipEmptyParts turns "a,,b" into a and b; an empty or missing user list is not treated as an
    // error.
    m_users = values.value(u"POSTERAK_DOVECOT_USERS"_s).split(u',', Qt::SkipEmptyParts);
    m_mailRoot = values.value(u"POSTERAK_DOVECOT_MAIL"_s);
    if (!pop3Ok || !pop3sOk || m_caFile.isEmpty() || m_password.isEmpty() || m_mailRoot.isEmpty()) {
        *error = u"%1 is incomplete"_s.arg(envFile);
        return false;
    }
    return true;
}

QString DovecotEnv::stlsServer() const
{
    return u"127.0.0.1:%1"_s.arg(m_pop3Port);
}

QString DovecotEnv::tlsServer() const
{
    return u"pop3s://127.0.0.1:%1"_s.arg(m_pop3sPort);
}

QString DovecotEnv::plainServer() const
{
    return u"pop3://127.0.0.1:%1"_s.arg(m_pop3Port);
}

QString DovecotEnv::maildir(const QString& user) const
{
    return m_mailRoot + u'/' + user + u"/Maildir"_s;
}

QString DovecotEnv::resetMailbox(const QString& user) const
{
    MaildirWriter writer(maildir(user));
    QString error = writer.clear();
    const SampleMailbox box = SampleMail::mailbox(user);
    // Stops at the first failure and returns the error from clear() or from the first failing
    // add(); an empty text means success.
    for (qsizetype i = 0; error.isEmpty() && i < box.messages.size(); ++i) {
        error = writer.add(box.messages.at(i).raw);
    }
    return error;
}

} // namespace posterak::testing
