#pragma once

#include <QString>
#include <QTest>

namespace posterak::testing {

// Tests that run once against each private test server (dovecot.sh, courier.sh): a "server" column with a row
// per server, for a _data or initTestCase_data function. The test names its fixtures in CMake.
inline void addServerRows()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("dovecot") << QStringLiteral("dovecot");
    QTest::newRow("courier") << QStringLiteral("courier");
}

// The env file the server's script wrote for its fixture, for TestServerEnv::load().
inline QString serverEnvFile(const QString& server)
{
    return QStringLiteral(TESTS_BINARY_DIR "/") + server + QStringLiteral("/env");
}

} // namespace posterak::testing
