#pragma once

namespace posterak {

// A process that holds passwords and tokens in memory writes no core file when it crashes, so that no secret
// lands on disk (or in the system's crash collector) for whoever reads it later. Both programs call this first.
void forbidCoreFiles();

} // namespace posterak
