// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG2DIVFU.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Homeflag"));
    QApplication::setOrganizationName(QStringLiteral("Quillsoft Software"));

    // The configuration window arrives with the publisher engine; until then
    // the program only shows who it is.
    QLabel window(QStringLiteral("Homeflag") + AppVersionStr(0));
    window.setWindowTitle(QStringLiteral("Homeflag"));
    window.setMargin(24);
    window.show();
    return app.exec();
}
