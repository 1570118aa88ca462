#pragma once

#include "MaildirWriter.h"

#include <QString>
#include <QStringList>

namespace posterak::testing {

// What dovecot.sh or courier.sh wrote about the private server it started: ports, users, password, CA and
// how the server stores its mail. Starting and stopping the server is left to the scripts.
class TestServerEnv
{
public:
    // Reads the env file of either script (its keys name the server: POSTERAK_DOVECOT_…, POSTERAK_COURIER_…);
    // on failure returns false and says why in `error`.
    bool load(const QString& envFile, QString* error);

    // "dovecot" or "courier", as the env file names the server.
    QString name() const { return m_name; }

    // The account file's server forms for this server: STLS on the plain port, TLS from the first byte,
    // plain without STLS.
    QString stlsServer() const;
    QString tlsServer() const;
    QString plainServer() const;

    QString caFile() const { return m_caFile; }
    // The server's own certificate, which the authority of caFile() issued.
    QString certificateFile() const;
    QString password() const { return m_password; }
    QStringList users() const { return m_users; }
    quint16 pop3Port() const { return m_pop3Port; }
    quint16 pop3sPort() const { return m_pop3sPort; }
    // Where the server asks to introspect OAuth2 tokens (Dovecot only; 0 elsewhere): a test's LocalAuthServer.
    quint16 oauthPort() const { return m_oauthPort; }
    QString maildir(const QString& user) const;
    // A writer for the user's maildir that stores messages the way this server reads them.
    MaildirWriter maildirWriter(const QString& user) const;

    // Puts the user's sample messages back, as they were when the server started; returns an error text.
    QString resetMailbox(const QString& user) const;

private:
    QString m_name;
    quint16 m_pop3Port = 0;
    quint16 m_pop3sPort = 0;
    quint16 m_oauthPort = 0;
    QString m_caFile;
    QString m_password;
    QStringList m_users;
    QString m_mailRoot;
    MaildirWriter::LineEnds m_lineEnds = MaildirWriter::LineEnds::Crlf;
};

} // namespace posterak::testing
