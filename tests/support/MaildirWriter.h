#pragma once

#include <QByteArray>
#include <QString>

namespace posterak::testing {

// Puts messages straight into a maildir, as a delivery agent would, so the test Dovecot serves them.
// Files are named so that Dovecot numbers them in the order they were added. When run as root, the
// files get the maildir's owner, because Dovecot refuses to serve mail as root.
class MaildirWriter
{
public:
    explicit MaildirWriter(const QString& maildir);

    // Each returns an error text, or an empty string on success.
    QString create();
    // Removes every message, as a second mail client deleting them would.
    QString clear();
    QString add(const QByteArray& message);

private:
    QString m_dir;
};

} // namespace posterak::testing
