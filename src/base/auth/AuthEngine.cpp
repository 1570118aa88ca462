#include "base/auth/AuthEngine.h"

#include "base/common/EngineModule.h"

namespace posterak {

namespace {

AuthEngine* registeredSecrets = nullptr;

} // namespace

Result<AuthEngine*> authEngine()
{
    if (registeredSecrets == nullptr) {
        if (const Result<void> loaded = engine::loadModule(); !loaded.ok()) {
            return loaded.error();
        }
    }
    if (registeredSecrets == nullptr) {
        return engine::missingPart();
    }
    return registeredSecrets;
}

void registerAuthEngine(AuthEngine* engine)
{
    registeredSecrets = engine;
}

} // namespace posterak
