// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <string>
#include <windows.h>

// The settings in the registry, where QSettings' native format keeps them on
// Windows: HKEY_CURRENT_USER\Software\Quillsoft Software\Homeflag, one text
// value (REG_SZ) for each key of the Linux file, with the same name and the
// same text. A save sets its own values only; the registry changes each value
// whole, so no lock is needed, and its keys are the user's alone.

namespace {

const wchar_t kKeyPath[] = L"Software\\Quillsoft Software\\Homeflag";

// The system's own words for an error, in the language of Windows.
QString SystemErrorText(LONG error)
{
    wchar_t *text = nullptr;
    const DWORD size = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString result = size ? QString::fromWCharArray(text, static_cast<qsizetype>(size)).trimmed()
                          : QStringLiteral("Fehler %1").arg(error);
    if (text)
        ::LocalFree(text);
    return result;
}

class Key
{
public:
    Key(REGSAM access, bool create)
    {
        m_result = create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, access,
                                              nullptr, &m_key, nullptr)
                          : ::RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, access, &m_key);
        if (m_result != ERROR_SUCCESS)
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
    LONG result() const { return m_result; }

private:
    HKEY m_key = nullptr;
    LONG m_result = ERROR_SUCCESS;
};

QString ReadProblem(LONG result)
{
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND)
        return {};
    if (result == ERROR_ACCESS_DENIED)
        return QCoreApplication::translate("Settings", "keine Leseberechtigung");
    return SystemErrorText(result);
}

// A value as text: REG_SZ as written, a number someone entered as a DWORD as
// its decimal text.
bool ValueText(DWORD type, const std::wstring &data, DWORD size, IniValue *value)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        auto length = static_cast<qsizetype>(size / sizeof(wchar_t));
        while (length > 0 && data[static_cast<size_t>(length - 1)] == L'\0')
            --length;
        value->text = QString::fromWCharArray(data.data(), length);
        return true;
    }
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        value->text = QString::number(number);
        return true;
    }
    return false;
}

} // namespace

QString AppSettingsPath()
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromWCharArray(kKeyPath);
}

QString AppDataFolder()
{
    // The roaming profile, %APPDATA%\Quillsoft Software\Homeflag, which
    // travels with the user as the registry key does.
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::fromNativeSeparators(base) + QStringLiteral("/Quillsoft Software/Homeflag");
}

AppSettingsContent ReadAppSettings()
{
    AppSettingsContent content;
    const Key key(KEY_QUERY_VALUE, false);
    content.problem = ReadProblem(key.result());
    if (!key.get())
        return content;
    DWORD maxName = 0;
    DWORD maxData = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return content;
    std::wstring name(maxName + 1, L'\0');
    std::wstring data(maxData / sizeof(wchar_t) + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        auto nameSize = static_cast<DWORD>(name.size());
        auto dataSize = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        DWORD type = 0;
        const LONG result =
            ::RegEnumValueW(key.get(), index, name.data(), &nameSize, nullptr, &type,
                            reinterpret_cast<BYTE *>(data.data()), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue; // grown since the look above: read at the next call
        IniValue value;
        if (ValueText(type, data, dataSize, &value))
            content.values.insert(QString::fromWCharArray(name.data(), nameSize), value);
    }
    return content;
}

QString AppSettingsReadProblem()
{
    return ReadProblem(Key(KEY_QUERY_VALUE, false).result());
}

// The registry key of the current user is his alone already.
void ProtectAppSettings() {}

bool SaveAppSettings(const QList<QPair<QString, QString>> &values, QString *errorText)
{
    return SaveAppSettings(values, {}, errorText);
}

bool SaveAppSettings(const QList<QPair<QString, QString>> &values,
                     const std::function<bool(const QString &key)> &remove, QString *errorText)
{
    // The values to take out: those remove names that are not set anew.
    QStringList removed;
    if (remove) {
        for (const QString &name : ReadAppSettings().values.keys()) {
            const bool set =
                std::any_of(values.cbegin(), values.cend(),
                            [&name](const auto &value) { return value.first == name; });
            if (!set && remove(name))
                removed.append(name);
        }
    }
    if (values.isEmpty() && removed.isEmpty())
        return true;
    const Key key(KEY_SET_VALUE, true);
    LONG result = key.result();
    for (const auto &[name, text] : values) {
        if (result != ERROR_SUCCESS)
            break;
        const std::wstring wideName = name.toStdWString();
        const std::wstring wideText = text.toStdWString();
        result = ::RegSetValueExW(key.get(), wideName.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE *>(wideText.c_str()),
                                  static_cast<DWORD>((wideText.size() + 1) * sizeof(wchar_t)));
    }
    for (const QString &name : std::as_const(removed)) {
        if (result != ERROR_SUCCESS)
            break;
        result = ::RegDeleteValueW(key.get(), name.toStdWString().c_str());
        if (result == ERROR_FILE_NOT_FOUND)
            result = ERROR_SUCCESS; // gone meanwhile
    }
    if (result == ERROR_SUCCESS)
        return true;
    if (errorText)
        *errorText = SystemErrorText(result);
    return false;
}

bool RemoveAppSetting(const QString &key)
{
    const Key settings(KEY_SET_VALUE, false);
    if (!settings.get())
        return settings.result() == ERROR_FILE_NOT_FOUND;
    const LONG result = ::RegDeleteValueW(settings.get(), key.toStdWString().c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}
