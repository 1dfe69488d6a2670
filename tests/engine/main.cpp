// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>

int RunPageTests(int argc, char **argv);
int RunPublisherTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    failed += RunPageTests(argc, argv);
    failed += RunPublisherTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
