// Relodex: programs a drive's flash through the chip's bootstrap loader.

#include "updater/app/Relodex.h"
#include "platform/GuiStart.h"

#include <QApplication>

int main(int argc, char** argv) {
    dravolt::GuiStart start("Relodex");
    QApplication app(argc, argv);
    start.done();

    // The windows are compiled into the program; loading them cannot fail.
    // Every control is labelled in English, on any desktop and without a
    // language file: one window, one language.
    dravolt::RelodexWindow window;
    QObject::connect(&window, &dravolt::RelodexWindow::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    app.exec();
    return 0;
}
