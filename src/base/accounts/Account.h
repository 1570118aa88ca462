#pragma once

#include <QString>

namespace posterak {

// One mailbox as the account file stores it. Every field is the user's own text, kept as typed:
// the interval stays text because the file holds what the user entered, and the round decides what it means.
struct Account
{
    QString name;
    QString server;
    QString user;
    QString password;
    QString interval;
    bool active = false;

    friend bool operator==(const Account&, const Account&) = default;
};

} // namespace posterak
