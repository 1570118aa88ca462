#include "engine/Engine.h"

#include <QtGlobal>

// The module's one entry, looked up by name when the program loads it (base/common/EngineModule.cpp).
extern "C" Q_DECL_EXPORT void posterak_engine_register()
{
    posterak::engine::registerParts();
}
