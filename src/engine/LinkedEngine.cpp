#include "engine/Engine.h"

namespace {

// A program with the engine linked in never loads the module: the parts are registered before main() runs. The
// library's slots are constant-initialized, so the order of static initialization does not matter.
[[maybe_unused]] const bool registered = [] {
    posterak::engine::registerParts();
    return true;
}();

} // namespace
