#include "base/checking/NetworkReachability.h"
#include "base/common/ProjectInfo.h"
#include "base/settings/Language.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"
#include "gui/main/SingleInstance.h"
#include "gui/main/SystemSleep.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(u"posterak"_s);
    application.setDesktopFileName(posterak::DESKTOP_ID);
    // The program lives in the tray: closing its last window must not end it.
    application.setQuitOnLastWindowClosed(false);
    posterak::Language::install(application, posterak::Language::fromEnvironment());

    posterak::SingleInstance instance;
    if (!instance.tryLock()) {
        posterak::MessageBox::show(nullptr, QMessageBox::Warning, QApplication::translate("main", "Nelze spustit"),
                                   QApplication::translate("main", "POP3 Posterak je již spuštěn!"));
        return 0;
    }

    posterak::Posterak window(application.arguments().mid(1));
    // For tests and benchmarks only: a shorter "minute", so that hundreds of scheduled rounds fit in minutes.
    bool timerSet = false;
    const int minuteMs = qEnvironmentVariableIntValue("POSTERAK_TIMER1_MS", &timerSet);
    if (timerSet && minuteMs > 0) {
        window.timer1().setInterval(minuteMs);
    }
    window.start();
    // What the rounds learn of the network and of sleep; where the system tells neither, they run as they always did.
    // After the start, so that a machine without a network says so in the tray from the first moment.
    posterak::NetworkReachability reachability(window.machineState());
    reachability.start();
    posterak::SystemSleep sleep(window.machineState());
    sleep.start();
    return application.exec();
}
