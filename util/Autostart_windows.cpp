// SPDX-License-Identifier: GPL-3.0-or-later
#include "Autostart.h"

#include <QDir>
#include <QFileInfo>

#include <string>
#include <windows.h>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where Explorer's start-up list (Task Manager, Settings) switches an entry
// off without deleting it.
const wchar_t kApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

std::wstring Wide(const QString &text)
{
    return text.toStdWString();
}

// A key of the user's, closed with the object.
class Key
{
public:
    Key(const wchar_t *path, REGSAM access, bool create)
    {
        const LONG result = create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0,
                                                       access, nullptr, &m_key, nullptr)
                                   : ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &m_key);
        if (result != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~Key()
    {
        if (m_key)
            ::RegCloseKey(m_key);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Explorer's mark: the first byte odd for an entry switched off.
bool SwitchedOff(const std::wstring &name)
{
    const Key approved(kApprovedKey, KEY_QUERY_VALUE, false);
    if (!approved.get())
        return false;
    BYTE data[12] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (::RegQueryValueExW(approved.get(), name.c_str(), nullptr, &type, data, &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY || size == 0)
        return false;
    return (data[0] & 1) != 0;
}

void ForgetSwitch(const std::wstring &name)
{
    const Key approved(kApprovedKey, KEY_SET_VALUE, false);
    if (approved.get())
        ::RegDeleteValueW(approved.get(), name.c_str());
}

// The window started from the console program would start with a console
// window at every log-on: the program without one beside it is named instead.
QString WindowProgram(const QString &program)
{
    const QFileInfo info(program);
    if (info.fileName().compare(QStringLiteral("homeflagc.exe"), Qt::CaseInsensitive) != 0)
        return program;
    const QString window = info.absolutePath() + QStringLiteral("/homeflag.exe");
    return QFileInfo::exists(window) ? window : program;
}

} // namespace

QString AutostartEntryPath(const QString &name)
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromWCharArray(kRunKey) +
           QLatin1Char('\\') + name;
}

bool HasAutostartEntry(const QString &name)
{
    const std::wstring value = Wide(name);
    const Key run(kRunKey, KEY_QUERY_VALUE, false);
    DWORD type = 0;
    if (!run.get() || ::RegQueryValueExW(run.get(), value.c_str(), nullptr, &type, nullptr,
                                         nullptr) != ERROR_SUCCESS)
        return false;
    return (type == REG_SZ || type == REG_EXPAND_SZ) && !SwitchedOff(value);
}

bool SetAutostartEntry(const QString &name, const QString &program, const QString &arguments)
{
    const std::wstring value = Wide(name);
    const std::wstring command =
        Wide(QLatin1Char('"') + QDir::toNativeSeparators(WindowProgram(program)) +
             QStringLiteral("\" ") + arguments);
    const Key run(kRunKey, KEY_SET_VALUE, true);
    if (!run.get())
        return false;
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    if (::RegSetValueExW(run.get(), value.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE *>(command.c_str()), bytes) != ERROR_SUCCESS)
        return false;
    // Switched on here means on, also where Explorer had switched it off.
    ForgetSwitch(value);
    return true;
}

void RemoveAutostartEntry(const QString &name)
{
    const std::wstring value = Wide(name);
    const Key run(kRunKey, KEY_SET_VALUE, false);
    if (run.get())
        ::RegDeleteValueW(run.get(), value.c_str());
    ForgetSwitch(value);
}
