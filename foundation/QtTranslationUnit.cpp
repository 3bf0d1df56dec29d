/*
 * Tries the translation folders in order and installs the first Chinese qtbase catalogue that
 * loads.
 */
#include "QtTranslationUnit.h"
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

QStringList QtTranslationFolders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool InstallQtTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const QString& folder : QtTranslationFolders()) {
        // The application owns the translator, which must outlive this call; one that fails is
        // deleted at once, before the next folder is tried.
        auto* translator = new QTranslator(app);
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}
