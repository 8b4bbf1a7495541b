// Relodex: programs a drive's flash through the chip's bootstrap loader.

#include "configurator/shell/Settings.h"
#include "updater/app/Relodex.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {
bool starting = true;

// A platform that cannot start (no display, no platform plugin) ends the
// program with -1 instead of an abort.
void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg && starting)
        std::_Exit(-1);
    if (type == QtFatalMsg)
        std::abort();
}
}  // namespace

int main(int argc, char** argv) {
    QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    starting = false;
    qInstallMessageHandler(previous);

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
