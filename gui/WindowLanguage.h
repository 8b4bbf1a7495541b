#pragma once
// The language of a window program's texts. The forms of the configurator
// are written in Chinese and relabelled into English by
// DravoltConfig_ENUS.lwl; the texts written in English (Relodex, the
// comparison, the register tests, the dialogs) are relabelled into Chinese
// by Dravolt_ZHCN.lwl. One run shows one language.

#include "core/text/Catalogue.h"

#include <QString>
#include <QTranslator>

namespace dravolt {

constexpr const char* kChineseLanguageFile = "Dravolt_ZHCN.lwl";

// Qt's own texts (file dialogs, message box buttons) in Chinese, from Qt's
// translations; and our Chinese texts of what is written in English.
struct ChineseTranslators {
    QTranslator qt;
    QTranslator ours;
};

// Chooses `language` for the core's texts and, for Chinese, installs
// Dravolt_ZHCN.lwl found in `folder` and Qt's own Chinese into the
// application. False when our file is missing or damaged: the English texts
// then stay (Qt's own are left English where its translations are not
// installed).
bool useWindowLanguage(Language language, ChineseTranslators& chinese, const QString& folder);

}  // namespace dravolt
