// Dravolt Station: the end-of-line station's board, one tile per port.

#include "core/settings/Settings.h"
#include "gui/GuiStart.h"
#include "stationboard/StationBoard.h"

int main(int argc, char** argv) {
    const dravolt::WindowProgram program{
        "dravolt-station", "the end-of-line station's board: one tile per port, PASS and FAIL at a glance",
        "Dravolt Station runs a station recipe on every port chosen, as `dravolt station` does, and shows each "
        "port's unit on a tile of its own: the step and its progress, PASS or FAIL with the step and reason, a "
        "drive left in its bootstrap loader with the button that reprograms it. The records go where `dravolt "
        "records` lists them. The board takes the configurator's language: its settings file in the working folder, "
        "else the system's.",
        DRAVOLT_VERSION};
    // The board lives inside the callback: it is built once the QApplication exists and is gone
    // before the callback returns.
    return dravolt::runWindowProgram(program, "Dravolt Station", argc, argv,
                                     [](QApplication& app, const dravolt::WindowStartOptions&) {
                                         dravolt::StationBoard board;
                                         // The language is settled before show(), so the window
                                         // first appears with its final texts. The result of
                                         // useChinese() is not needed: when the translation cannot
                                         // be loaded, the board stays in English and runs all the
                                         // same.
                                         if (dravolt::savedLanguage(dravolt::kSettingsFileName,
                                                                    &dravolt::installationLanguage) ==
                                             dravolt::Language::Chinese)
                                             board.useChinese(QString::fromLatin1(dravolt::kStationLanguageFile));
                                         board.show();
                                         // exec() blocks until the event loop ends. Its exit code
                                         // is not passed on, so the callback returns 0 however the
                                         // loop was left.
                                         app.exec();
                                         return 0;
                                     });
}
