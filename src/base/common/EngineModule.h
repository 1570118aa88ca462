#pragma once

#include "base/common/Result.h"

namespace posterak::engine {

// The POP3 sessions, the OAuth2 sign-in and token requests, the mailbox memory's database and the desktop's keyring
// are the engine's (src/engine): the only code on Qt Network, Qt SQL and QtKeychain. The program loads it as a module
// the first time one of them is needed, so that a program waiting in the tray maps none of those libraries;
// posterak-cli and the tests link it in and register it at start.
//
// Each room's part (pop3::sessionEngine(), authEngine(), memoryEngine()) asks for the module when no engine has
// registered that part. The module is looked for only in fixed places beside the program: next to it (the build
// tree, the Windows folder), then in the installed library folder (ENGINE_FOLDER relative to the program's); never
// in the current folder or where the environment points. Its entry registers its parts.

// Loads the module once; later calls give the first call's answer. FileUnreadable, with a sentence naming the
// module and the loader's words, when it is missing, damaged or has no entry.
[[nodiscard]] Result<void> loadModule();
// A module that loaded but did not register the part asked for (one of another version).
Error missingPart();

// The engine's part a room's slot holds, the module loaded first when nothing has registered it.
template <typename Part> [[nodiscard]] Result<Part*> part(Part* const& slot)
{
    if (slot == nullptr) {
        if (const Result<void> loaded = loadModule(); !loaded.ok()) {
            return loaded.error();
        }
    }
    if (slot == nullptr) {
        return missingPart();
    }
    return slot;
}

} // namespace posterak::engine
