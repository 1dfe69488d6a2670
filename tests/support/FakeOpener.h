// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The desktop's way of opening pages and mail, for as long as the object
// lives: PATH names only a folder of this fixture, which holds an xdg-open
// that records what it is given (installed) or nothing (no program on the
// system can open a page). $BROWSER is cleared too; everything is put back at
// the end.
class FakeOpener
{
public:
    explicit FakeOpener(bool installed);
    ~FakeOpener();
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

    // What xdg-open was called with, one entry per call in the order of
    // the calls (its arguments joined by " | "); waits up to timeoutMs until
    // there are at least count calls.
    QStringList calls(int count = 1, int timeoutMs = 5000) const;

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};
