#pragma once
// The configurator's windows, one row each: how the window is made, where it
// sits, the main-window button and menu command that open it, what runs
// right before they show it, and whether the language file relabels it.
// Configurator::start() makes the windows in the order of the rows.

#include "ui_MainWindow.h"

#include <array>
#include <cstddef>

class QAction;
class QPushButton;
class QWidget;

namespace dravolt {

class Configurator;

enum class WindowId { ComSetup, RegWrite, RegRead, Profile, Para, PaCom, DrvInfo, MotionTest, Plot };
inline constexpr std::size_t kWindowCount = 9;

enum class Placement {
    // Under the main window's child area, laid out side by side below the
    // button row in the order of the rows.
    InMainWindow,
    // A window of its own above the main window.
    Floating,
};

struct WindowRow {
    WindowId id;
    const char* objectName;  // from ObjectNames.h
    Placement placement;
    // Makes the window under `parent` and wires it to the shell; earlier rows'
    // windows are there already.
    QWidget* (*make)(Configurator& shell, QWidget* parent);
    // Run by its button and menu command right before the window is shown;
    // nullptr: nothing.
    void (*beforeShow)(Configurator& shell, QWidget* window);
    // The main window's button that opens it and the button's tip (English
    // whatever the language); nullptr: none.
    QPushButton* Ui::MainWindow::*button;
    const char* toolTip;
    // The Tools-menu command that opens it; nullptr: none.
    QAction* Ui::MainWindow::*menuCommand;
    // Its title and texts come from the language file (Localizable).
    bool relabelled;
};

// The rows, in start-up order; row i describes WindowId i.
const std::array<WindowRow, kWindowCount>& windowTable();

}  // namespace dravolt
