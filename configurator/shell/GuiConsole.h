#pragma once
// The configurator's message console on the main window's text box: every
// line goes in above all older ones, so the newest line is at the top, after
// the time of day. The console keeps every line it took; the box shows them
// unless the view is paused (the lines wait and come in on resume) or the
// status poll's frames are hidden.

#include "platform/Console.h"

#include <QPointer>
#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace dravolt {

class GuiConsole final : public Console {
public:
    void attach(QPlainTextEdit* box) { box_ = box; }
    // Takes the line with the time of day in front, "(HH:MM:SS.mmm) ", unless
    // it carries one already (a frame of the traffic log).
    void line(const std::string& text) override;
    // Every line taken since the last clear, newest first, shown or not.
    std::vector<std::string> lines() const;
    // Forgets every line and empties the text box (the two clearing controls).
    void clear();

    // Paused, the box stays as it is while lines keep coming; resumed, it
    // shows what came meanwhile.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Hides (or shows again) the status poll's requests and their replies
    // and repeats; a failure of the poll, a message, stays in sight.
    void setPollHidden(bool hidden);
    bool pollHidden() const { return pollHidden_; }

private:
    struct Entry {
        std::string text;
        bool poll = false;  // a frame of the status poll
    };
    bool shown(const Entry& entry) const { return !(pollHidden_ && entry.poll); }
    // Puts the entries from `first` on into the box above the lines there.
    void showFrom(std::size_t first);
    // Fills the box anew from every entry.
    void redraw();

    QPointer<QPlainTextEdit> box_;
    std::vector<Entry> entries_;  // oldest first
    std::size_t inBox_ = 0;       // entries before this one have been put into the box (or left out)
    bool paused_ = false;
    bool pollHidden_ = false;
    bool redrawOnResume_ = false;  // the filter changed while paused
    bool inPoll_ = false;          // the last request sent was the status poll's
};

}  // namespace dravolt
