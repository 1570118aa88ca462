#include "base/settings/CoreFiles.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace posterak {

void forbidCoreFiles()
{
#if defined(Q_OS_UNIX)
    // A limit of 0 also tells a crash collector on a pipe (systemd-coredump, apport) to keep nothing.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#endif
}

} // namespace posterak
