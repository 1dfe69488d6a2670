// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool g_german = true; // no translator: the texts as written

} // namespace

bool SpeaksGerman(const QLocale &desktop)
{
    return desktop.language() == QLocale::German;
}

bool InterfaceIsGerman()
{
    return g_german;
}

InterfaceLanguage::InterfaceLanguage(const QLocale &desktop)
    : m_german(SpeaksGerman(desktop)), m_wasGerman(g_german)
{
    const auto install = [this](const QString &file, const QString &folder) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(file, folder) ||
            !QCoreApplication::installTranslator(translator.get()))
            return false;
        m_translators.push_back(std::move(translator));
        return true;
    };
    if (m_german) {
        // Today's interface exactly: no translation of its own, Qt's German
        // buttons, German numbers and dates.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        install(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    } else if (!install(QStringLiteral("homeflag_en"), QStringLiteral(":/i18n"))) {
        qWarning("Homeflag: the English translation is missing; the interface stays German");
    }
    g_german = m_german;
}

InterfaceLanguage::~InterfaceLanguage()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    QLocale::setDefault(m_previousDefault);
    g_german = m_wasGerman;
}
