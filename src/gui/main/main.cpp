#include "base/settings/ProjectInfo.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"
#include "gui/main/QtTranslation.h"
#include "gui/main/SingleInstance.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(u"posterak"_s);
    application.setDesktopFileName(posterak::DESKTOP_ID);
    // The program lives in the tray: closing its last window must not end it.
    application.setQuitOnLastWindowClosed(false);
    posterak::QtTranslation::install(application);

    posterak::SingleInstance instance;
    if (!instance.tryLock()) {
        posterak::MessageBox::show(nullptr, QMessageBox::Warning, u"Nelze spustit"_s,
                                   u"POP3 Posterak je již spuštěn!"_s);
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
    return application.exec();
}
