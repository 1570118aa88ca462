// posterak-delay-proxy TARGET_PORT ROUND_TRIP_MS [LISTEN_PORT] : relays 127.0.0.1:LISTEN_PORT to
// 127.0.0.1:TARGET_PORT with the given round-trip time, and prints the port it listens on.
#include "DelayProxy.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    bool targetOk = false;
    bool rttOk = false;
    // Starts true because the listen port is optional; toUShort only sets it when a fourth
    // argument exists.
    bool listenOk = true;
    const ushort target = arguments.value(1).toUShort(&targetOk);
    const int rtt = arguments.value(2).toInt(&rttOk);
    // Without a fourth argument this is 0, and the port printed below tells the caller where the
    // proxy listens.
    const ushort listenPort = arguments.size() > 3 ? arguments.at(3).toUShort(&listenOk) : 0;
    // Bad usage exits with 2 and a listen failure with 1; for example, "1143 -5" fails on the
    // negative delay and "0 20" fails on the zero target.
    if (arguments.size() < 3 || arguments.size() > 4 || !targetOk || target == 0 || !rttOk || rtt < 0 || !listenOk) {
        err << "usage: posterak-delay-proxy TARGET_PORT ROUND_TRIP_MS [LISTEN_PORT]\n";
        return 2;
    }
    posterak::testing::DelayProxy proxy(target, std::chrono::milliseconds(rtt));
    if (!proxy.listen(listenPort)) {
        err << "posterak-delay-proxy: " << proxy.errorString() << '\n';
        return 1;
    }
    // Qt::endl flushes, so a script reading the pipe gets the port before the event loop takes
    // over.
    QTextStream(stdout) << proxy.port() << Qt::endl;
    return app.exec();
}
