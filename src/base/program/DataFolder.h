#pragma once

#include <QString>

namespace posterak {

// The folder of the program's files (ucty.dat, config.cfg, posterak.ini, the mailbox memory, the servers once
// seen with TLS, the pins, the state pictures) as one value, handed to whatever reads or writes them, so that no
// part of the program looks the folder up for itself.
struct DataFolder
{
    QString path;
    // The user named the folder (POSTERAK_DATA_DIR) rather than leaving the choice to the program: a copy started
    // with the desktop session must then be told it too.
    bool chosen = false;

    // The folder this process was started on (DataDir's choice).
    static DataFolder ofProcess();

    QString filePath(const QString& fileName) const;
    QString accountFile() const; // ucty.dat
    QString configFile() const;  // config.cfg
};

} // namespace posterak
