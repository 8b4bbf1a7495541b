// Dravolt Configurator: configures and watches one drive over Modbus RTU.

#include "configurator/shell/Configurator.h"
#include "gui/GuiStart.h"

int main(int argc, char** argv) {
    const dravolt::WindowProgram program{
        "dravolt-configurator", "configures and watches one Dravolt drive over Modbus RTU",
        "Dravolt Configurator reads and edits the drive's parameters, saves them to the drive's EEPROM or to a file "
        "and compares two sets, shows the drive's alarms, inputs, outputs and counters, moves the motor and computes "
        "move profiles. It keeps its settings (Dravoltconfig.ini) and looks up its language file in its working "
        "folder; the installed launcher runs it in ~/.local/share/dravolt ($XDG_DATA_HOME/dravolt, or $DRAVOLT_HOME), "
        "filled on the first start.",
        DRAVOLT_VERSION};
    return dravolt::runWindowProgram(program, "Dravolt Configurator", argc, argv,
                                     [](QApplication& app, const dravolt::WindowStartOptions&) {
                                         dravolt::Configurator configurator;
                                         if (!configurator.start())
                                             return -1;
                                         app.exec();
                                         return 0;
                                     });
}
