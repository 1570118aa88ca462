/*
 * Stores and reads a named string value under the Run key. Writing tries HKEY_LOCAL_MACHINE and
 * then HKEY_CURRENT_USER, and reading checks the keys in the same order. Win32 status codes are
 * turned into the system's message text for the error report.
 */
#include "base/desktop/WriteRunValue.h"

#include <QCoreApplication>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

constexpr wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

QString systemMessage(LSTATUS code)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the buffer argument; LocalFree releases it.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The trimming drops the line end that system messages carry. When no message exists, the bare
    // code is shown instead.
    QString text = length > 0 ? QString::fromWCharArray(buffer, length).trimmed() : QString::number(code);
    LocalFree(buffer);
    return text;
}

LSTATUS writeUnder(HKEY root, const std::wstring& name, const std::wstring& data)
{
    HKEY key = nullptr;
    // Opens the key, or creates it if it is missing, with only the right to set values.
    LSTATUS status = RegCreateKeyExW(root, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // A REG_SZ value's size counts its terminating null, in bytes.
    status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

QString readUnder(HKEY root, const std::wstring& name)
{
    // The buffer holds 2048 wide characters (4096 bytes), and size is given in bytes. A longer
    // value, or a value of another type, fails the read and gives an empty result.
    wchar_t buffer[2048];
    DWORD size = sizeof(buffer);
    if (RegGetValueW(root, RUN_KEY, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return {};
    }
    return QString::fromWCharArray(buffer);
}

} // namespace

Result<WriteRunValue::Root> WriteRunValue::write(const QString& name, const QString& data)
{
    const std::wstring wideName = name.toStdWString();
    const std::wstring wideData = data.toStdWString();
    const LSTATUS machine = writeUnder(HKEY_LOCAL_MACHINE, wideName, wideData);
    if (machine == ERROR_SUCCESS) {
        return Root::Machine;
    }
    // Only an administrator may write the machine's key; every user may write their own.
    const LSTATUS user = writeUnder(HKEY_CURRENT_USER, wideName, wideData);
    if (user == ERROR_SUCCESS) {
        return Root::User;
    }
    // Both status codes go into the message, so the user sees why each key refused the value.
    return Error{ErrorCode::FileNotWritten,
                 QCoreApplication::translate("WriteRunValue",
                                             "Hodnotu „%1“ nelze zapsat do klíče Run v HKEY_LOCAL_MACHINE (%2) ani v "
                                             "HKEY_CURRENT_USER (%3).")
                     .arg(name, systemMessage(machine), systemMessage(user))};
}

QString WriteRunValue::read(const QString& name)
{
    const std::wstring wideName = name.toStdWString();
    const QString machine = readUnder(HKEY_LOCAL_MACHINE, wideName);
    // An empty machine value counts as absent, and the user's key is consulted instead.
    return machine.isEmpty() ? readUnder(HKEY_CURRENT_USER, wideName) : machine;
}

} // namespace posterak
