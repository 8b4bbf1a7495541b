#pragma once
// The configurator's windows, made from the window table and held here
// alone: the shell, its buttons and menus and the tests reach a window by its
// WindowId.

#include "configurator/shell/WindowTable.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

namespace dravolt {

class WindowSet {
public:
    // Makes every window of the table, in its order, each hidden and named.
    void make(Configurator& shell, QWidget* mainWindow, QWidget* childArea);

    // nullptr before make() or once the window is gone.
    QWidget* window(WindowId id) const { return windows_[index(id)]; }
    // The window of that class: window<ParaPanel>().
    template <class W> W* window() const {
        for (const auto& w : windows_) {
            if (auto* typed = dynamic_cast<W*>(w.data()))
                return typed;
        }
        return nullptr;
    }

    // What runs before the window is shown by its button (the row's step once
    // made); a test puts a step of its own in its place to watch it or to
    // stand in for its drive reads.
    void setBeforeShow(WindowId id, std::function<void()> step) { beforeShow_[index(id)] = std::move(step); }
    void runBeforeShow(WindowId id) const;

    // The windows the language file relabels, in the table's order.
    void retranslate() const;

private:
    static std::size_t index(WindowId id) { return static_cast<std::size_t>(id); }

    std::array<QPointer<QWidget>, kWindowCount> windows_;
    std::array<std::function<void()>, kWindowCount> beforeShow_;
};

}  // namespace dravolt
