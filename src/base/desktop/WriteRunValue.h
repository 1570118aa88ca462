#pragma once

#include "base/common/Result.h"

#include <QString>

namespace posterak {

// Windows only: the string value `name` under the Run key, which the shell reads at every log-on: the machine's
// (HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run) where the user may write there, else the
// user's own (the same key under HKEY_CURRENT_USER). An existing value of that name is replaced.
class WriteRunValue
{
public:
    enum class Root {
        Machine,
        User,
    };

    // Which key took the value; an error naming both keys when neither did.
    [[nodiscard]] static Result<Root> write(const QString& name, const QString& data);
    // The value's data, machine's first; empty when neither key holds it.
    static QString read(const QString& name);
};

} // namespace posterak
