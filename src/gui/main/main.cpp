#include "base/checking/SystemNetwork.h"
#include "base/common/ProjectInfo.h"
#include "base/program/Program.h"
#include "base/settings/CoreFiles.h"
#include "base/settings/DataDir.h"
#include "base/settings/Language.h"
#include "gui/common/MessageBox.h"
#include "gui/main/IconLoader.h"
#include "gui/main/Posterak.h"
#include "gui/main/SingleInstance.h"
#include "gui/main/SystemSleep.h"
#include "gui/main/SystemTrayPort.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    posterak::forbidCoreFiles();
    QApplication application(argc, argv);
    application.setApplicationName(u"posterak"_s);
    application.setDesktopFileName(posterak::DESKTOP_ID);
    // The program lives in the tray: closing its last window must not end it.
    application.setQuitOnLastWindowClosed(false);
    posterak::Language::install(application, posterak::Language::fromEnvironment());

    const posterak::DataFolder folder = posterak::DataFolder::ofProcess();
    if (const posterak::Result<void> usable = posterak::DataDir::check(folder.path); !usable.ok()) {
        posterak::MessageBox::show(nullptr, QMessageBox::Critical, QApplication::translate("main", "Nelze spustit"),
                                   usable.error().text);
        return 1;
    }

    posterak::SingleInstance instance;
    if (!instance.tryLock()) {
        posterak::MessageBox::show(nullptr, QMessageBox::Warning, QApplication::translate("main", "Nelze spustit"),
                                   QApplication::translate("main", "POP3 Posterak je již spuštěn!"));
        return 0;
    }

    posterak::IconLoader icons(folder.path);
    posterak::SystemTrayPort trayPort(icons);
    posterak::Program program(folder, trayPort);
    // For tests and benchmarks only: a shorter "minute", so that hundreds of scheduled rounds fit in minutes.
    bool timerSet = false;
    const int minuteMs = qEnvironmentVariableIntValue("POSTERAK_TIMER1_MS", &timerSet);
    if (timerSet && minuteMs > 0) {
        program.timer1().setInterval(minuteMs);
    }
    posterak::Posterak window(program, icons, application.arguments().mid(1), &trayPort);
    window.start();
    // What the rounds learn of the network and of sleep; where the system tells neither, they run as they always did.
    // After the start, so that a machine without a network says so in the tray from the first moment.
    posterak::SystemNetwork network(program.machineState());
    network.start();
    posterak::SystemSleep sleep(program.machineState());
    sleep.start();
    return application.exec();
}
