// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>

// One of the engine's test classes as a program of its own, for the Windows
// build (RUN_TESTS and RUN_SCENARIO name its functions): each program writes
// its own result file, where the Linux build runs them all in one.
int RUN_TESTS(int argc, char **argv);
int RUN_SCENARIO(int argc, char **argv);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const int scenario = RUN_SCENARIO(argc, argv); scenario >= 0)
        return scenario;
    return RUN_TESTS(argc, argv);
}
