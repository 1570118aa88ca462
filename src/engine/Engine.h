#pragma once

namespace posterak::engine {

// Hands the engine's parts to the library (pop3::registerSessionEngine(), registerAuthEngine(),
// registerMemoryEngine()). A program that links the engine in calls it once at start, before any check; the module's
// entry calls it when the program loads the module.
void registerParts();

} // namespace posterak::engine
