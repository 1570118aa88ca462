// The leanest tray program Qt makes: a QSystemTrayIcon with a three-item menu and a drawn icon, nothing else.
// bench/idle.sh sets the idle resident size of the hidden program beside this one's, built from the same Qt.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2a, 0x5d, 0xb0));
    painter.drawEllipse(2, 2, 28, 28);
    painter.end();

    QMenu menu;
    menu.addAction(u"Open"_s);
    menu.addAction(u"Check"_s);
    QObject::connect(menu.addAction(u"Quit"_s), &QAction::triggered, &application, &QCoreApplication::quit);

    QSystemTrayIcon tray{QIcon(picture)};
    tray.setContextMenu(&menu);
    tray.show();
    return application.exec();
}
