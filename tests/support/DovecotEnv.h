#pragma once

#include <QString>
#include <QStringList>

namespace posterak::testing {

// What dovecot.sh wrote about the private Dovecot it started: ports, users, password and CA.
class DovecotEnv
{
public:
    // Reads the env file; on failure returns false and says why in `error`.
    bool load(const QString& envFile, QString* error);

    // The account file's server forms for this server: STLS on the plain port, TLS from the first byte,
    // plain without STLS.
    QString stlsServer() const;
    QString tlsServer() const;
    QString plainServer() const;

    QString caFile() const { return m_caFile; }
    QString password() const { return m_password; }
    QStringList users() const { return m_users; }
    quint16 pop3Port() const { return m_pop3Port; }
    quint16 pop3sPort() const { return m_pop3sPort; }
    QString maildir(const QString& user) const;

    // Puts the user's sample messages back, as they were when the server started; returns an error text.
    QString resetMailbox(const QString& user) const;

private:
    quint16 m_pop3Port = 0;
    quint16 m_pop3sPort = 0;
    QString m_caFile;
    QString m_password;
    QStringList m_users;
    QString m_mailRoot;
};

} // namespace posterak::testing
