#include "gui/WindowLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace dravolt {

bool useWindowLanguage(Language language, ChineseTranslators& chinese, const QString& folder) {
    setTextLanguage(language);
    if (language != Language::Chinese)
        return true;
    if (chinese.qt.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&chinese.qt);
    if (!chinese.ours.load(QDir(folder).filePath(QString::fromLatin1(kChineseLanguageFile))))
        return false;
    QCoreApplication::installTranslator(&chinese.ours);
    return true;
}

}  // namespace dravolt
