#include "gui/WindowLanguage.h"

#include <QCoreApplication>
#include <QDir>

namespace dravolt {

bool useWindowLanguage(Language language, QTranslator& chinese, const QString& folder) {
    setTextLanguage(language);
    if (language != Language::Chinese)
        return true;
    if (!chinese.load(QDir(folder).filePath(QString::fromLatin1(kChineseLanguageFile))))
        return false;
    QCoreApplication::installTranslator(&chinese);
    return true;
}

}  // namespace dravolt
