// dravolt-records-view [FILE|URL] [--chinese]: the records view on its own,
// over the records of `dravolt station` (default dravolt-records.sqlite in
// the working folder), for trying it and for its screenshots.

#include "gui/GuiStart.h"
#include "stationboard/records/RecordsWindow.h"

#include <QTranslator>

int main(int argc, char** argv) {
    dravolt::keepRunningWithoutOutput();
    dravolt::GuiStart start("dravolt-records-view");
    QApplication app(argc, argv);
    start.done();
    QStringList arguments = app.arguments().mid(1);
    QTranslator chinese;
    if (arguments.removeAll(QStringLiteral("--chinese")) > 0) {
        if (!dravolt::loadRecordsViewChinese(chinese)) {
            std::fprintf(stderr, "dravolt-records-view: its Chinese texts are missing from the program\n");
            return 1;
        }
        QApplication::installTranslator(&chinese);
    }
    if (arguments.size() > 1) {
        std::fprintf(stderr, "usage: dravolt-records-view [FILE|URL] [--chinese]\n");
        return 2;
    }
    dravolt::RecordsWindow window(arguments.isEmpty() ? std::string(dravolt::kDefaultRecordsFile)
                                                      : arguments.first().toStdString());
    window.show();
    return app.exec();
}
