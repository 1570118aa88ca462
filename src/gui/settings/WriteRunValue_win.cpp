/*
 * Writes a string value under the machine-wide Run key in the registry and returns false when the
 * key cannot be opened or the value cannot be written.
 */
#include "gui/settings/WriteRunValue.h"

#include <windows.h>

namespace posterak {

bool WriteRunValue(const std::string& name, const std::string& data)
{
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", &key) != ERROR_SUCCESS ||
        key == nullptr) {
        return false;
    }
    // A REG_SZ value's size counts its terminating null.
    const LONG written = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                        static_cast<DWORD>(data.size() + 1));
    // The key is closed whether or not the write succeeded, so the result comes from the write
    // alone.
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

} // namespace posterak
