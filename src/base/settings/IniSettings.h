#pragma once

#include "base/common/Result.h"

#include <QSettings>
#include <QString>

namespace posterak {

// posterak.ini in the data folder: every setting that config.cfg and ucty.dat have no place for, so that
// those two keep their exact formats. QSettings in INI form writes it beside and renames it into place; this
// class makes sure it is created with mode 0600 before QSettings writes it, whenever that is (an existing file
// keeps its mode through the rename).
// Each feature keeps its own keys, grouped under its own section; this class knows none of them.
class IniSettings
{
public:
    static constexpr auto FILE_NAME = "posterak.ini";

    // The file in the given data folder (DataDir::path() for the program).
    explicit IniSettings(const QString& dataDir);

    QSettings& settings();
    QString filePath() const;
    // Writes pending changes now; succeeds when they are on disk.
    Result<void> sync();

private:
    QString m_path;
    QSettings m_settings;
};

} // namespace posterak
