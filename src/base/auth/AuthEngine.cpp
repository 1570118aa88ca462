#include "base/auth/AuthEngine.h"

#include "base/common/EngineModule.h"

namespace posterak {

namespace {

AuthEngine* registered = nullptr;

} // namespace

Result<AuthEngine*> authEngine()
{
    if (registered == nullptr) {
        if (const Result<void> loaded = engine::loadModule(); !loaded.ok()) {
            return loaded.error();
        }
    }
    if (registered == nullptr) {
        return engine::missingPart();
    }
    return registered;
}

void registerAuthEngine(AuthEngine* engine)
{
    registered = engine;
}

} // namespace posterak
