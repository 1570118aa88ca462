/*
 * Keeps the AuthEngine a program registers and hands it to engine::part, which yields the Result
 * authEngine() returns.
 */
#include "base/auth/AuthEngine.h"

#include "base/common/EngineModule.h"

namespace posterak {

namespace {

AuthEngine* registeredSecrets = nullptr;

} // namespace

Result<AuthEngine*> authEngine()
{
    return engine::part(registeredSecrets);
}

void registerAuthEngine(AuthEngine* engine)
{
    registeredSecrets = engine;
}

} // namespace posterak
