// Dravolt Configurator: configures and watches one drive over Modbus RTU.

#include "configurator/shell/Configurator.h"
#include "gui/GuiStart.h"

#include <QApplication>

int main(int argc, char** argv) {
    dravolt::GuiStart start("Dravolt Configurator");
    QApplication app(argc, argv);
    start.done();
    {
        dravolt::Configurator configurator;
        if (!configurator.start())
            return -1;
        app.exec();
    }
    return 0;
}
