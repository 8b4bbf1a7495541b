// Relodex: programs a drive's flash through the chip's bootstrap loader.

#include "core/settings/Settings.h"
#include "updater/app/Relodex.h"
#include "gui/GuiStart.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    dravolt::GuiStart start("Relodex");
    QApplication app(argc, argv);
    start.done();

    // The window's few Chinese-source texts get their English ones from the
    // configurator's language file in the working folder, unless the desktop
    // speaks Chinese.
    QTranslator english;
    if (QLocale::system().language() != QLocale::Chinese &&
        english.load(QString::fromLatin1(dravolt::kLanguageFileName)))
        QCoreApplication::installTranslator(&english);

    // The windows are compiled into the program; loading them cannot fail.
    dravolt::RelodexWindow window;
    QObject::connect(&window, &dravolt::RelodexWindow::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    app.exec();
    return 0;
}
