#include "configurator/shell/WindowSet.h"

#include "configurator/shell/Localizable.h"

namespace dravolt {

void WindowSet::make(Configurator& shell, QWidget* mainWindow, QWidget* childArea) {
    for (const WindowRow& row : windowTable()) {
        const bool inside = row.placement == Placement::InMainWindow;
        QWidget* w = row.make(shell, inside ? childArea : mainWindow);
        if (!inside)
            w->setWindowFlag(Qt::Window, true);
        w->hide();
        w->setObjectName(QString::fromLatin1(row.objectName));
        windows_[index(row.id)] = w;
        if (row.beforeShow)
            beforeShow_[index(row.id)] = [&shell, w, step = row.beforeShow] { step(shell, w); };
    }
}

void WindowSet::runBeforeShow(WindowId id) const {
    if (const auto& step = beforeShow_[index(id)])
        step();
}

void WindowSet::retranslate() const {
    for (const WindowRow& row : windowTable()) {
        auto* relabelled = row.relabelled ? dynamic_cast<Localizable*>(window(row.id)) : nullptr;
        if (relabelled)
            relabelled->retranslate();
    }
}

}  // namespace dravolt
