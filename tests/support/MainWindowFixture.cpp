#include "MainWindowFixture.h"

#include <QFile>
#include <QTest>

namespace posterak::testing {

MainWindowFixture::MainWindowFixture()
{
    qputenv("POSTERAK_DATA_DIR", QFile::encodeName(dir.path()));
}

MainWindowFixture::~MainWindowFixture() = default;

QString MainWindowFixture::dataFile(const QString& name) const
{
    return dir.filePath(name);
}

Posterak& MainWindowFixture::makeWindow(const QStringList& arguments)
{
    window = std::make_unique<Posterak>(arguments, &port);
    window->setTrayAvailability([this] { return trayAvailable; });
    window->setQuitAction([this] { ++quits; });
    return *window;
}

Posterak& MainWindowFixture::start(const QStringList& arguments)
{
    makeWindow(arguments).start();
    return *window;
}

void MainWindowFixture::trigger(const char* action) const
{
    QAction* item = child<QAction>(action);
    QVERIFY(item);
    item->trigger();
}

} // namespace posterak::testing
