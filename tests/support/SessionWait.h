#pragma once

#include "engine/pop3/MailboxSession.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <concepts>
#include <functional>
#include <optional>

namespace posterak::testing {

// Starts a session operation (or a certificate probe) and runs the event loop until its finished signal
// arrives, for tests and benchmarks that need the result before going on. Empty when no signal came within
// `limitMs`. The signal may be declared by a base of the sender (a session's by MailClient).
template <typename Sender, typename Declarer, typename T>
requires std::derived_from<Sender, Declarer> std::optional<pop3::Result<T>>
waitForResult(Sender& sender, void (Declarer::*finished)(const pop3::Result<T>&), const std::function<void()>& start,
              int limitMs = 60000)
{
    std::optional<pop3::Result<T>> result;
    QEventLoop loop;
    QObject::connect(&sender, finished, &loop, [&](const pop3::Result<T>& value) {
        result = value;
        loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    start();
    if (!result) {
        loop.exec();
    }
    return result;
}

// The subjects of a mailbox in the server's numbering, by a listing of its own; "(no listing)" when it failed.
inline QStringList listedSubjects(const pop3::SessionOptions& options, const pop3::Credentials& credentials)
{
    pop3::MailboxSession session;
    session.setOptions(options);
    const auto result = waitForResult(session, &pop3::MailboxSession::listFinished, [&] { session.list(credentials); });
    if (!result || !result->ok()) {
        return {QStringLiteral("(no listing)")};
    }
    QStringList subjects;
    for (const pop3::MessageSummary& message : result->value()) {
        subjects.append(message.subject);
    }
    return subjects;
}

} // namespace posterak::testing
