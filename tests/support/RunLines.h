#pragma once
// The console lines of a flash run that gets through the bootstrap entry and
// the erase, as Relodex shows them and `dravolt flash` prints them.

#include "core/text/Catalogue.h"

#include <QString>
#include <QStringList>

// Relodex's windows in the tests keep the drive documentation's texts; the
// command line in an English run says them in English.
inline QStringList entryLines(dravolt::Language language = dravolt::Language::Documented) {
    const bool english = language == dravolt::Language::English;
    return {english ? "Initialising..." : "初始化中...",
            english ? "Drive connected!" : "驱动器连接成功!",
            "ASC BSL initialization OK!",
            "Send application length OK!",
            "Sending XMC1x_ASCLoader...",
            "Bootload success!"};
}

inline QStringList eraseLines() {
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("Erasing sector %1, This may take a few seconds...").arg(i) << "Done!";
    return lines;
}
