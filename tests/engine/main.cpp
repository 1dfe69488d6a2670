// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>

int RunHistoryTests(int argc, char **argv);
// The history tests start this binary again to append until it is killed.
int RunHistoryScenario(int argc, char **argv);
int RunPageTests(int argc, char **argv);
int RunPublisherTests(int argc, char **argv);
int RunRetryTests(int argc, char **argv);
int RunRouteTests(int argc, char **argv);
int RunSettingsTests(int argc, char **argv);
int RunTargetTests(int argc, char **argv);
// The settings tests start this binary again inside a private D-Bus
// session; -1 when this is not such a run.
int RunSettingsSession(int argc, char **argv);
// The retry tests start this binary again inside a network namespace; -1
// when this is not such a run.
int RunNamespaceScenario(int argc, char **argv);
int RunPublisherScenario(int argc, char **argv);
// The page tests start this binary again inside a mount namespace.
int RunPageScenario(int argc, char **argv);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const int session = RunSettingsSession(argc, argv); session >= 0)
        return session;
    if (const int scenario = RunNamespaceScenario(argc, argv); scenario >= 0)
        return scenario;
    if (const int scenario = RunPublisherScenario(argc, argv); scenario >= 0)
        return scenario;
    if (const int scenario = RunPageScenario(argc, argv); scenario >= 0)
        return scenario;
    if (const int scenario = RunHistoryScenario(argc, argv); scenario >= 0)
        return scenario;
    int failed = 0;
    failed += RunHistoryTests(argc, argv);
    failed += RunPageTests(argc, argv);
    failed += RunPublisherTests(argc, argv);
    failed += RunRetryTests(argc, argv);
    failed += RunRouteTests(argc, argv);
    failed += RunSettingsTests(argc, argv);
    failed += RunTargetTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
