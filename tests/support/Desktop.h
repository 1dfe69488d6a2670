// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A small real X desktop for as long as the object lives: Xvfb on a free
// display, optionally the openbox window manager and an XEmbed tray (trayer),
// which may also come later. Programs started with environment() show their
// windows there; xdotool and xwininfo look at them.
class Desktop
{
public:
    struct Options
    {
        QSize screen{1280, 800};
        bool windowManager = true;
        bool tray = false;
    };

    Desktop();
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Empty when every program the desktop needs is installed, else which is
    // missing (tests skip then).
    static QString MissingPrograms(const Options &options);

    // Empty on success, else why the desktop did not come up.
    QString start(const Options &options);
    QString startTray();
    void stopTray();

    // ":<n>"
    QString display() const { return m_display; }
    // base with DISPLAY set and the X11 platform chosen.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Runs an X client (xdotool, xwininfo, xprop) on this display; its output,
    // or empty when it failed.
    QString run(const QString &program, const QStringList &arguments, int timeoutMs = 5000) const;
    // The id of the first visible top-level window whose title matches the
    // regular expression, or 0.
    quint64 visibleWindow(const QString &titlePattern) const;
    // Where the window manager's frame around a top-level window lies (the
    // window itself where it has none); empty when the window is unknown.
    QRect frameGeometry(quint64 window) const;

private:
    QString startProcess(QProcess &process, const QString &program, const QStringList &arguments);

    QTemporaryDir m_dir; // logs
    QString m_display;
    QProcess m_xvfb;
    QProcess m_wm;
    QProcess m_tray;
};
