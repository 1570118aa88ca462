#pragma once

#include "base/auth/Keyring.h"

#include <QMap>
#include <QTimer>
#include <functional>
#include <optional>

namespace posterak::testing {

// A keyring in memory whose answers come later, as a real one's do; each kind of call can be made to fail
// with a status, or never to answer.
class ScriptedKeyring : public Keyring
{
public:
    using Items = QMap<QString, QString>;
    using Status = Answer::Status;

    Items items;
    std::optional<Status> reads;
    std::optional<Status> writes;
    std::optional<Status> removes;
    bool silent = false;
    int calls = 0;

    void read(const QString& key, Done done) override
    {
        answer(reads, std::move(done), [this, key] {
            return items.contains(key) ? Answer{Status::Ok, items.value(key), {}} : Answer{Status::NotFound, {}, {}};
        });
    }
    void write(const QString& key, const QString& secret, Done done) override
    {
        answer(writes, std::move(done), [this, key, secret] {
            items.insert(key, secret);
            return Answer{Status::Ok, {}, {}};
        });
    }
    void remove(const QString& key, Done done) override
    {
        answer(removes, std::move(done), [this, key] {
            items.remove(key);
            return Answer{Status::Ok, {}, {}};
        });
    }

private:
    void answer(std::optional<Status> failure, Done done, std::function<Answer()> work)
    {
        ++calls;
        if (silent) {
            return;
        }
        QTimer::singleShot(0, this, [failure, done = std::move(done), work = std::move(work)] {
            done(failure ? Answer{*failure, {}, QStringLiteral("scripted")} : work());
        });
    }
};

} // namespace posterak::testing
