#pragma once

#include "base/auth/Keyring.h"

namespace posterak {

// The desktop's own secret store as Keyring describes it: the Secret Service through QtKeychain on Linux, the
// Credential Manager on Windows.
class DesktopKeyring : public Keyring
{
public:
    using Keyring::Keyring;

    void read(const QString& key, Done done) override;
    void write(const QString& key, const QString& secret, Done done) override;
    void remove(const QString& key, Done done) override;
};

} // namespace posterak
