#include "base/common/ProjectInfo.h"
#include "engine/auth/DesktopKeyring.h"

#include <QCoreApplication>
#include <QMetaObject>
// windows.h first: the headers of its API need its types.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// One credential holds at most 512 bytes of secret where the Credential Manager is strictest (2,560 since Vista;
// 512 in Wine and the older headers); a longer secret (a refresh token) is kept in parts, the first under the key
// itself and the others under "KEY#2", "KEY#3"... up to 16 kB.
constexpr qsizetype PART_BYTES = 512;
constexpr int MAX_PARTS = 32;

std::wstring targetName(const QString& key, int part)
{
    QString name = QString(DESKTOP_ID) + u'/' + key;
    if (part > 1) {
        name += u"#%1"_s.arg(part);
    }
    return name.toStdWString();
}

QString systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, length).trimmed() : u"chyba %1"_s.arg(code);
    LocalFree(buffer);
    return text;
}

Keyring::Answer failure(DWORD code)
{
    Keyring::Answer answer;
    switch (code) {
    case ERROR_NOT_FOUND:
        answer.status = Keyring::Answer::Status::NotFound;
        break;
    case ERROR_ACCESS_DENIED:
        answer.status = Keyring::Answer::Status::Locked;
        break;
    case ERROR_NO_SUCH_LOGON_SESSION:
        // A session without a profile (a service's) has no credential store of its own.
        answer.status = Keyring::Answer::Status::NoKeyring;
        break;
    default:
        answer.status = Keyring::Answer::Status::Failed;
        break;
    }
    answer.detail = systemMessage(code);
    return answer;
}

Keyring::Answer ok(const QString& secret = {})
{
    return Keyring::Answer{Keyring::Answer::Status::Ok, secret, {}};
}

// Removes the parts from `from` on; a part that is not there ends them.
DWORD removeParts(const QString& key, int from)
{
    for (int part = from; part <= MAX_PARTS; ++part) {
        if (!CredDeleteW(targetName(key, part).c_str(), CRED_TYPE_GENERIC, 0)) {
            const DWORD code = GetLastError();
            return code == ERROR_NOT_FOUND ? ERROR_SUCCESS : code;
        }
    }
    return ERROR_SUCCESS;
}

Keyring::Answer readSecret(const QString& key)
{
    QByteArray bytes;
    for (int part = 1; part <= MAX_PARTS; ++part) {
        PCREDENTIALW credential = nullptr;
        if (!CredReadW(targetName(key, part).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
            const DWORD code = GetLastError();
            if (part > 1 && code == ERROR_NOT_FOUND) {
                break;
            }
            return failure(code);
        }
        bytes.append(reinterpret_cast<const char*>(credential->CredentialBlob),
                     static_cast<qsizetype>(credential->CredentialBlobSize));
        const bool full = credential->CredentialBlobSize == PART_BYTES;
        CredFree(credential);
        if (!full) {
            break;
        }
    }
    return ok(QString::fromUtf8(bytes));
}

Keyring::Answer writeSecret(const QString& key, const QString& secret)
{
    const QByteArray bytes = secret.toUtf8();
    const int parts = static_cast<int>(bytes.size() / PART_BYTES) + 1;
    if (parts > MAX_PARTS) {
        return Keyring::Answer{
            Keyring::Answer::Status::Failed,
            {},
            QCoreApplication::translate("Keyring", "tajný údaj je pro Správce pověření příliš dlouhý")};
    }
    const std::wstring userName = key.toStdWString();
    for (int part = 1; part <= parts; ++part) {
        const QByteArray piece = bytes.mid((part - 1) * PART_BYTES, PART_BYTES);
        std::wstring target = targetName(key, part);
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.UserName = const_cast<wchar_t*>(userName.c_str());
        credential.CredentialBlobSize = static_cast<DWORD>(piece.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(piece.constData()));
        // Kept on this computer for this user across log-ons; never carried to other computers of a domain.
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        if (!CredWriteW(&credential, 0)) {
            return failure(GetLastError());
        }
    }
    // A shorter secret than the one before leaves none of the old one's parts behind.
    if (const DWORD code = removeParts(key, parts + 1); code != ERROR_SUCCESS) {
        return failure(code);
    }
    return ok();
}

Keyring::Answer removeSecret(const QString& key)
{
    // Gone already is as good as removed.
    const DWORD code = removeParts(key, 1);
    return code == ERROR_SUCCESS ? ok() : failure(code);
}

// The store answers at once; the answer still comes from the event loop, as the interface promises every caller.
void answerLater(QObject* context, Keyring::Done done, Keyring::Answer answer)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), answer = std::move(answer)] { done(answer); }, Qt::QueuedConnection);
}

} // namespace

void DesktopKeyring::read(const QString& key, Done done)
{
    answerLater(this, std::move(done), readSecret(key));
}

void DesktopKeyring::write(const QString& key, const QString& secret, Done done)
{
    answerLater(this, std::move(done), writeSecret(key, secret));
}

void DesktopKeyring::remove(const QString& key, Done done)
{
    answerLater(this, std::move(done), removeSecret(key));
}

} // namespace posterak
