#pragma once
// The configurator's main window: tool buttons, slave-address field, console,
// status bar, and the area holding the drive-information and motion-test
// windows. The Configurator wires everything.

#include "configurator/shell/Localizable.h"
#include "ui_MainWindow.h"

#include <QMainWindow>

namespace dravolt {

class MainWindow : public QMainWindow, public Localizable {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    void retranslate() override { ui.retranslateUi(this); }

    Ui::MainWindow ui;

signals:
    void closeRequested();
    void resized();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace dravolt
