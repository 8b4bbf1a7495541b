/*
 * Draws progress over itself on one terminal line and removes or keeps that line at the end. The
 * text goes through draw, which does nothing unless the stream is a terminal. The width it records
 * tells end whether there is a line to finish.
 */
#include "cli/ProgressBar.h"

#include "core/text/Translated.h"

#include "platform/Terminal.h"

namespace dravolt::cli {

namespace {
constexpr int kCells = 40;
}

ProgressBar::ProgressBar(std::FILE* stream, AtEnd atEnd)
    : stream_(stream), atEnd_(atEnd), enabled_(isTerminal(stream)) {}

void ProgressBar::begin() {
    // No percentage equals -1, so the 0 that follows is drawn even after an earlier run ended at
    // 0.
    lastShown_ = -1;
    setPercent(0);
}

void ProgressBar::setPercent(double percent) {
    const int shown = static_cast<int>(percent + 0.5);
    if (shown == lastShown_)
        return;
    lastShown_ = shown;
    const int filled = static_cast<int>(percent * kCells / 100.0 + 0.5);
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%", shown);
    draw("[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kCells - filled), '.') + "] " + figure);
}

void ProgressBar::show(const std::string& text) {
    lastShown_ = -1;
    draw(translated(text));
}

void ProgressBar::draw(const std::string& text) {
    if (!enabled_)
        return;
    std::fputs(("\r" + text).c_str(), stream_);
    std::fflush(stream_);  // a Windows console's stream is buffered
    drawnWidth_ = text.size();
}

void ProgressBar::end() {
    lastShown_ = -1;
    // Also makes a second end harmless, such as the destructor's after an explicit call.
    if (drawnWidth_ == 0)
        return;
    if (atEnd_ == AtEnd::Kept)
        std::fputc('\n', stream_);
    else if (terminalTakesEscapes(stream_))
        std::fputs("\r\033[K", stream_);
    else  // the escape would show as text: the line is blanked
        std::fputs(("\r" + std::string(drawnWidth_, ' ') + "\r").c_str(), stream_);
    std::fflush(stream_);
    drawnWidth_ = 0;
}

}  // namespace dravolt::cli
