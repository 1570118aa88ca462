// Prints the data folder as the program would choose it when started from where this executable lies.
#include "base/settings/DataDir.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << posterak::DataDir::path() << '\n';
    return 0;
}
