/*
 * Gives Qt its Chinese standard texts and default locale; the translator needs an existing
 * application object as its parent.
 */
#include "core/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ly {

QTranslator *installQtTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // The application already owns it, so without this a failed translator would linger until
        // exit.
        delete translator;
        return nullptr;
    }
    return translator;
}

void installChineseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

} // namespace ly
