#pragma once

#include <string>

namespace posterak {

// Windows only: sets the string value `name` under HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run
// to `data` (text in the system's 8-bit code page). Returns whether the value was written.
bool WriteRunValue(const std::string& name, const std::string& data);

} // namespace posterak
