// Any bytes as the account file: the reader must not crash, hang or leak, and whatever it read
// must survive a save: a write that reports success reads back to the same accounts.
#include "base/accounts/AccountFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using posterak::AccountFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    const auto read = AccountFile::read(input);

    QByteArray saved;
    QBuffer output(&saved);
    output.open(QIODevice::WriteOnly);
    if (!AccountFile::write(output, read.accounts).ok()) {
        return 0;
    }
    output.close();
    output.open(QIODevice::ReadOnly);
    const auto reread = AccountFile::read(output);
    if (!reread.status.ok() || reread.accounts != read.accounts) {
        std::fprintf(stderr, "broken rule: saved accounts read back differently\n");
        std::abort();
    }
    return 0;
}
