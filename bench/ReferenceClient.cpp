#include "ReferenceClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace posterak::bench {

namespace {

// Commands whose +OK reply goes on until a line holding a single dot (RFC 1939): TOP, RETR, and UIDL and
// LIST without an argument.
bool multiLine(const QByteArray& command)
{
    const QByteArray upper = command.toUpper();
    return upper.startsWith("TOP ") || upper.startsWith("RETR ") || upper == "UIDL" || upper == "LIST" ||
           upper == "CAPA";
}

} // namespace

ReferenceClient::Outcome ReferenceClient::run(quint16 port, const QString& caFile, const QList<QByteArray>& commands)
{
    Outcome outcome;
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(caFile);
    socket.setSslConfiguration(configuration);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    // The login goes in one write, everything after it in the next, once the login is answered: some servers
    // hand the connection to their mailbox program after the login and lose what they had read ahead.
    QByteArray login;
    QByteArray batch;
    qsizetype loginReply = -1; // the reply (counted from 0, the greeting -1) that ends the login
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const bool beforeTransaction = loginReply < 0;
        (beforeTransaction ? login : batch) += commands[i] + "\r\n";
        if (beforeTransaction && (commands[i].startsWith("PASS ") || commands[i].startsWith("APOP "))) {
            loginReply = i;
        }
    }
    // Replies still to read: the greeting, then one per command.
    qsizetype reply = -1;
    bool inMultiLine = false;
    QByteArray pending;
    QEventLoop loop;
    QElapsedTimer clock;

    const auto fail = [&](const QString& why) {
        // The server closing the connection after its QUIT reply is the normal end, not a failure.
        if (!outcome.elapsed && outcome.error.isEmpty()) {
            outcome.error = why;
        }
        loop.quit();
    };
    QObject::connect(&socket, &QSslSocket::readyRead, &loop, [&] {
        pending += socket.readAll();
        qsizetype start = 0;
        qsizetype end = 0;
        while ((end = pending.indexOf("\r\n", start)) >= 0) {
            const QByteArrayView line(pending.constData() + start, end - start);
            start = end + 2;
            if (inMultiLine) {
                inMultiLine = line != ".";
            } else if (!line.startsWith("+OK")) {
                fail(u"the server refused %1: %2"_s.arg(reply < 0 ? u"the connection"_s
                                                                  : QString::fromLatin1(commands.at(reply).left(4)),
                                                        QString::fromLatin1(line)));
                return;
            } else {
                inMultiLine = reply >= 0 && multiLine(commands.at(reply));
            }
            if (inMultiLine) {
                continue;
            }
            if (++reply == commands.size()) {
                outcome.elapsed = std::chrono::nanoseconds(clock.nsecsElapsed());
                loop.quit();
                return;
            }
            // RFC 1939 section 4: the session starts with the greeting; no client may speak before it.
            if (reply == 0) {
                socket.write(login);
            }
            if (reply == loginReply + 1) {
                socket.write(batch);
            }
        }
        pending.remove(0, start);
    });
    QObject::connect(&socket, &QSslSocket::sslErrors, &loop,
                     [&](const QList<QSslError>& errors) { fail(errors.value(0).errorString()); });
    QObject::connect(&socket, &QSslSocket::errorOccurred, &loop, [&] { fail(socket.errorString()); });
    QTimer::singleShot(120000, &loop, [&] { fail(u"no answer in 120 s"_s); });

    clock.start();
    socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
    loop.exec();
    socket.abort();
    return outcome;
}

} // namespace posterak::bench
