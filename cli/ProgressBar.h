#pragma once
// The command line's one progress display: a bar, or a line of text, drawn
// over itself on one line of a terminal, for a person watching. A stream that
// is no terminal gets nothing, so a script reading stderr gets the errors
// alone.

#include "core/bsl/ProgrammingRun.h"

#include <cstdio>
#include <string>

namespace dravolt::cli {

class ProgressBar final : public bsl::RunObserver {
public:
    // What the display leaves when the work ends: the bar at its last value
    // on a line of its own, or nothing.
    enum class AtEnd { Kept, Cleared };

    ProgressBar(std::FILE* stream, AtEnd atEnd);
    ~ProgressBar() override { end(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // "[####....] 50%": forty cells and the percentage, each rounded; drawn
    // again only when the percentage shown changes.
    void setPercent(double percent) override;
    // The work starts: the bar at 0.
    void begin() override;
    // A new stretch of work: the next percentage is drawn whatever it is.
    void programmingStarted() override { lastShown_ = -1; }
    // A line of text in the bar's place.
    void show(const std::string& text);
    // The work has ended, or a line is to be written below: see AtEnd.
    void end() override;

private:
    void draw(const std::string& text);

    std::FILE* stream_;
    AtEnd atEnd_;
    bool enabled_;
    std::size_t drawnWidth_ = 0;  // columns of what is on the line; 0 when nothing is
    int lastShown_ = -1;
};

}  // namespace dravolt::cli
