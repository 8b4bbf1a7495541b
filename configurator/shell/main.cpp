// Dravolt Configurator: configures and watches one drive over Modbus RTU.

#include "configurator/shell/Configurator.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rc = 0;
    {
        dravolt::Configurator configurator;
        if (!configurator.start())
            return -1;
        app.exec();
    }
    return rc;
}
