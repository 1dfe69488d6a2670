// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShutdownSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>
#include <windows.h>

// Two ways the system ends a program: the end of the session reaches every
// top-level window (WM_QUERYENDSESSION, WM_ENDSESSION), also a hidden one, and
// a console program gets Ctrl+C, the closing of its console and the end of
// the session as control events on a thread of their own.

namespace {

// Windows ends the process soon after a console handler returns: this long
// at most the handler waits for the program to finish its run.
constexpr DWORD kSaveLimitMs = 4000;

std::function<void()> &Handler()
{
    static std::function<void()> handler;
    return handler;
}

bool g_called = false;
HANDLE g_quitting = nullptr; // set when the main event loop has ended

// The handler saves before it returns; Windows may end the process as soon
// as the answer to WM_ENDSESSION is given.
void CallHandler()
{
    if (std::exchange(g_called, true) || !Handler())
        return;
    Handler()();
}

LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE; // nobody to ask: the settings are saved without a question
    case WM_ENDSESSION:
        if (wParam)
            CallHandler();
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// On a thread of the system's: the main thread does the work.
BOOL WINAPI ConsoleHandler(DWORD event)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return FALSE;
    QMetaObject::invokeMethod(app, &CallHandler, Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(g_quitting, kSaveLimitMs);
    return TRUE;
}

} // namespace

void WatchShutdownSignals(std::function<void()> onSignal)
{
    if (Handler())
        return;
    Handler() = std::move(onSignal);
    g_quitting = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { ::SetEvent(g_quitting); });

    // A hidden top-level window of its own: message-only windows, such as
    // Qt's internal one, get no session messages.
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &SessionWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"HomeflagSessionEnd";
    ::RegisterClassW(&windowClass);
    ::CreateWindowExW(0, windowClass.lpszClassName, L"Homeflag", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                      nullptr, instance, nullptr);

    ::SetConsoleCtrlHandler(&ConsoleHandler, TRUE);
}
