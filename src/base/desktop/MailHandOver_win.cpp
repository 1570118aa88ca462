#include "base/desktop/MailHandOver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
// windows.h first: the headers of its API need its types.
// clang-format off
#include <windows.h>
#include <mapi.h>
// clang-format on

namespace posterak {

namespace {

struct Outcome
{
    bool started = false;
    QString problem;
};

QString noClientText()
{
    return QCoreApplication::translate("MailHandOver",
                                       "Ve Windows není nastaven výchozí poštovní program, který umí stáhnout poštu "
                                       "(Simple MAPI).");
}

// Runs on a thread of its own: the log-on returns only when the mail client has fetched the mail, or the user
// has answered its questions.
Outcome downloadThroughMapi()
{
    // The system's own MAPI32.DLL, which passes the calls on to the default mail client; never one lying beside
    // the program.
    const HMODULE mapi = LoadLibraryExW(L"MAPI32.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (mapi == nullptr) {
        return {false, noClientText()};
    }
    const auto logon = reinterpret_cast<LPMAPILOGON>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPILogon")));
    const auto logoff = reinterpret_cast<LPMAPILOGOFF>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPILogoff")));
    Outcome outcome;
    if (logon == nullptr || logoff == nullptr) {
        outcome = {false, noClientText()};
    } else {
        LHANDLE session = 0;
        const ULONG result = logon(0, nullptr, nullptr, MAPI_FORCE_DOWNLOAD, 0, &session);
        switch (result) {
        case SUCCESS_SUCCESS:
            logoff(session, 0, 0, 0);
            outcome = {true, {}};
            break;
        case MAPI_E_USER_ABORT:
            outcome = {false, QCoreApplication::translate("MailHandOver", "Stažení pošty bylo zrušeno.")};
            break;
        case MAPI_E_LOGON_FAILURE:
        case MAPI_E_NOT_SUPPORTED:
            outcome = {false, noClientText()};
            break;
        default:
            outcome = {false, QCoreApplication::translate("MailHandOver",
                                                          "Poštovní program poštu nestáhl (Simple MAPI, chyba %1).")
                                  .arg(result)};
            break;
        }
    }
    FreeLibrary(mapi);
    return outcome;
}

} // namespace

struct MailHandOver::Work
{
    QPointer<QThread> thread;
};

MailHandOver::MailHandOver(QObject* parent) : QObject(parent), m_work(std::make_unique<Work>())
{
}

// A hand-over still running when its owner goes (the summary window closed) runs to its end; nobody is told.
MailHandOver::~MailHandOver() = default;

void MailHandOver::start()
{
    if (isRunning()) {
        return;
    }
    const QPointer<MailHandOver> self(this);
    QThread* thread = QThread::create([self] {
        const Outcome outcome = downloadThroughMapi();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome] {
                if (self) {
                    self->m_work->thread.clear();
                    Q_EMIT self->finished(outcome.started, outcome.problem);
                }
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_work->thread = thread;
    thread->start();
}

bool MailHandOver::isRunning() const
{
    return !m_work->thread.isNull();
}

} // namespace posterak
