// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

#include <memory>
#include <vector>

class QTranslator;

// The program is written in German. A German desktop gets it as written;
// every other language gets the English translation, with Qt's own texts
// (buttons, dialogs, command-line errors) in Qt's English.
bool SpeaksGerman(const QLocale &desktop);

// False while an InterfaceLanguage for a non-German desktop is in force.
bool InterfaceIsGerman();

// The translators and the number format for a desktop's language, in force
// for its lifetime. Needs the application object.
class InterfaceLanguage
{
public:
    explicit InterfaceLanguage(const QLocale &desktop);
    ~InterfaceLanguage();
    InterfaceLanguage(const InterfaceLanguage &) = delete;
    InterfaceLanguage &operator=(const InterfaceLanguage &) = delete;

    bool German() const { return m_german; }

private:
    bool m_german;
    bool m_wasGerman;
    QLocale m_previousDefault;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
