// Relodex: programs a drive's flash through the chip's bootstrap loader.

#include "updater/app/Relodex.h"
#include "gui/GuiStart.h"
#include "gui/WindowLanguage.h"
#include "core/settings/Settings.h"

int main(int argc, char** argv) {
    const dravolt::WindowProgram program{
        "relodex", "programs a Dravolt drive's flash through the chip's bootstrap loader",
        "Relodex programs the drive's flash from an Intel HEX file or an encrypted EHEX file. It needs the chip "
        "maker's ASC loader as XMC1300/XMC1x_ASCLoader.hex in its working folder; the installed launcher runs it in "
        "~/.local/share/dravolt ($XDG_DATA_HOME/dravolt, or $DRAVOLT_HOME).",
        DRAVOLT_VERSION, true};
    return dravolt::runWindowProgram(
        program, "Relodex", argc, argv, [](QApplication& app, const dravolt::WindowStartOptions& options) {
            // The windows are compiled into the program; loading them cannot fail.
            // They are written in English and take the configurator's language:
            // its settings file in the working folder, else the system's.
            dravolt::ChineseTranslators chinese;
            dravolt::useWindowLanguage(dravolt::savedLanguage(dravolt::kSettingsFileName,
                                                              &dravolt::installationLanguage),
                                       chinese, QCoreApplication::applicationDirPath());
            dravolt::RelodexWindow window;
            if (!options.port.empty())
                window.startWithPort(QString::fromStdString(options.port));
            QObject::connect(&window, &dravolt::RelodexWindow::quitRequested, &app, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            window.show();
            app.exec();
            return 0;
        });
}
