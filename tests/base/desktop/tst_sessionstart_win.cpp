// Start with Windows against the registry (Wine's in the test stage, where the machine's Run key may be written):
// the value's exact data, and a second registration that leaves the one value.
#include "ResultCheck.h"
#include "base/desktop/SessionStart.h"
#include "base/desktop/WriteRunValue.h"

#include <QTest>
#include <windows.h>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

const QString RUN_KEY = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;

// The value "POP3 Posterak" under one root, empty when it is not there.
QString valueUnder(HKEY root)
{
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    if (RegGetValueW(root, RUN_KEY.toStdWString().c_str(), L"POP3 Posterak", RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return QString::fromWCharArray(buffer);
}

void removeEverywhere()
{
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        RegDeleteKeyValueW(root, RUN_KEY.toStdWString().c_str(), L"POP3 Posterak");
    }
}

} // namespace

class TestSessionStartWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { removeEverywhere(); }
    void cleanup() { removeEverywhere(); }
    void runValue_data();
    void runValue();
    void texts();
};

void TestSessionStartWindows::runValue_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("data");
    QTest::newRow("portable copy") << u"C:/Users/jan/Pošta/posterak.exe"_s
                                   << u"\"C:\\Users\\jan\\Pošta\\posterak\" noshow"_s;
    QTest::newRow("Program Files") << u"C:/Program Files/Posterak/posterak.exe"_s
                                   << u"\"C:\\Program Files\\Posterak\\posterak\" noshow"_s;
}

void TestSessionStartWindows::runValue()
{
    QFETCH(QString, program);
    QFETCH(QString, data);
    QVERIFY_OK(SessionStart::registerProgram(program, {}));
    QVERIFY_OK(SessionStart::registerProgram(program, {}));
    // The machine's key takes it where it may be written (Wine lets every program write there).
    QCOMPARE(valueUnder(HKEY_LOCAL_MACHINE), data);
    QCOMPARE(valueUnder(HKEY_CURRENT_USER), QString());
    QVERIFY(SessionStart::isRegistered());
    QCOMPARE(WriteRunValue::read(u"POP3 Posterak"_s), data);
}

void TestSessionStartWindows::texts()
{
    QCOMPARE(SessionStart::caption(), u"&Spouštět po startu Windows"_s);
    QCOMPARE(SessionStart::confirmation(),
             u"Od této chvíle se bude POP3 Posterak spouštět při každém startu Windows."_s);
    QVERIFY(!SessionStart::canUnregister());
}

QTEST_GUILESS_MAIN(TestSessionStartWindows)
#include "tst_sessionstart_win.moc"
