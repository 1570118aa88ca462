#pragma once

#include <QByteArray>
#include <QString>

namespace posterak::testing {

// Puts messages straight into a maildir, as a delivery agent would, so the test servers serve them.
// Files are named so that the servers number them in the order they were added. When run as root, the
// files get the maildir's owner, because the servers refuse to serve mail as root.
class MaildirWriter
{
public:
    // How the server wants messages stored: Dovecot takes them as they travel (CR LF); Courier wants the
    // maildir norm (LF) and adds a CR to every line end it sends.
    enum class LineEnds {
        Crlf,
        Lf,
    };

    MaildirWriter(const QString& maildir, LineEnds lineEnds);

    // Each returns an error text, or an empty string on success.
    QString create();
    // Removes every message, as a second mail client deleting them would.
    QString clear();
    // `message` has CR LF line ends.
    QString add(const QByteArray& message);

private:
    QString m_dir;
    LineEnds m_lineEnds;
};

} // namespace posterak::testing
