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

// Chooses `language` for the core's texts and, for Chinese, installs the
// Chinese file found in `folder` into the application. False when that
// file is missing or damaged: the English texts then stay.
bool useWindowLanguage(Language language, QTranslator& chinese, const QString& folder);

}  // namespace dravolt
