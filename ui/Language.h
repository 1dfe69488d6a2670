// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

class QTranslator;

// The interface is written in German. A German desktop gets it as written;
// every other language gets the English translation, with Qt's own buttons
// and dialogs in Qt's English.
bool SpeaksGerman(const QLocale &desktop);

// The help's start page: the English twin below hilfe/en/ where the
// interface is not German and the twin is there, else the German pages.
QString HelpIndexFor(const QString &programFolder, bool german);

// False while an InterfaceLanguage for a non-German desktop is in force.
bool InterfaceIsGerman();

// The translators and the number format for a desktop's language, in force
// for its lifetime.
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
