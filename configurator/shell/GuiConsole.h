#pragma once
// The configurator's message console on the main window's text box: every
// line goes in above all older ones, so the newest line is at the top.

#include "platform/Console.h"

#include <QPointer>
#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace dravolt {

class GuiConsole final : public Console {
public:
    void attach(QPlainTextEdit* box) { box_ = box; }
    void line(const std::string& text) override;
    // The lines shown, newest (top) first.
    std::vector<std::string> lines() const;
    // Empties the text box (the two clearing controls).
    void clear();

private:
    QPointer<QPlainTextEdit> box_;
};

}  // namespace dravolt
