#include "configurator/shell/GuiConsole.h"

#include "core/modbus/TrafficLines.h"
#include "core/DriveRegisters.h"
#include "core/modbus/Modbus.h"

#include <QScrollBar>
#include <QTextCursor>

#include <utility>

namespace dravolt {

namespace {
// What follows the time of day on a traffic line.
std::string afterStamp(const std::string& text) {
    return StartsWithTrafficTimestamp(text) ? text.substr(kTrafficTimestampLength) : std::string();
}

// The status poll's request to any slave: "TX:" and the slave, then its
// function, first register and count.
bool isPollRequest(const std::string& traffic) {
    static const std::string request = [] {
        const uint8_t body[] = {kFnReadHolding, static_cast<uint8_t>(kDriveInfoFirst >> 8),
                                static_cast<uint8_t>(kDriveInfoFirst & 0xFF),
                                static_cast<uint8_t>(kDriveInfoCount >> 8),
                                static_cast<uint8_t>(kDriveInfoCount & 0xFF)};
        return FormatFrameHex("", body, sizeof body);
    }();
    return traffic.rfind("TX:", 0) == 0 && traffic.compare(6, request.size(), request) == 0;
}
}  // namespace

void GuiConsole::line(const std::string& text) {
    Entry entry{StartsWithTrafficTimestamp(text) ? text : TrafficTimestamp() + text};
    const std::string traffic = afterStamp(entry.text);
    if (traffic.rfind("TX:", 0) == 0)
        inPoll_ = isPollRequest(traffic);
    else if (traffic.rfind("RX:", 0) != 0 && traffic.rfind("Repeat ", 0) != 0)
        inPoll_ = false;  // a message: said whatever it follows
    entry.poll = inPoll_;
    entries_.push_back(std::move(entry));
    if (!paused_)
        showFrom(inBox_);
}

void GuiConsole::showFrom(std::size_t first) {
    inBox_ = entries_.size();
    if (!box_)
        return;
    QTextDocument* doc = box_->document();
    QScrollBar* bar = box_->verticalScrollBar();
    const int before = bar->value();
    const int blocks = doc->blockCount();
    for (std::size_t i = first; i < entries_.size(); ++i) {
        if (!shown(entries_[i]))
            continue;
        const QString qtext = QString::fromStdString(entries_[i].text);
        if (doc->isEmpty()) {
            box_->setPlainText(qtext);
        } else {
            QTextCursor cursor(doc);
            cursor.movePosition(QTextCursor::Start);
            cursor.insertText(qtext);
            cursor.insertBlock();
        }
    }
    // At the top the newest line stays in sight; a user reading older lines
    // further down keeps them in place while new ones arrive above.
    bar->setValue(before == 0 ? 0 : before + (doc->blockCount() - blocks));
}

void GuiConsole::redraw() {
    if (box_)
        box_->clear();
    showFrom(0);
}

std::vector<std::string> GuiConsole::lines() const {
    std::vector<std::string> result;
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        result.push_back(entry->text);
    return result;
}

void GuiConsole::clear() {
    entries_.clear();
    inBox_ = 0;
    inPoll_ = false;
    if (box_)
        box_->clear();
}

void GuiConsole::setPaused(bool paused) {
    paused_ = paused;
    if (paused_)
        return;
    if (std::exchange(redrawOnResume_, false))
        redraw();
    else
        showFrom(inBox_);
}

void GuiConsole::setPollHidden(bool hidden) {
    if (hidden == pollHidden_)
        return;
    pollHidden_ = hidden;
    // Paused, the box keeps what it shows; the filter applies on resume.
    if (paused_)
        redrawOnResume_ = true;
    else
        redraw();
}

}  // namespace dravolt
