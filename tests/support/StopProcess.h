// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>

// Ends a fixture's server: asked first, killed when it does not go.
inline void StopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}
