#pragma once
// Start of a window program (Qt, so outside the core). A window system that
// cannot be reached (no display, no platform plugin) ends the program with
// exit code -1 and one line on stderr that says why, instead of Qt's abort
// and its report of several lines. runWindowProgram() is the whole start of
// a window program, from its command line to its own run.

#include "platform/StandardStreams.h"
#include "gui/WindowProgramOptions.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace dravolt {

class GuiStart {
public:
    explicit GuiStart(const char* program) {
        program_ = program;
        held_.clear();
        previous_ = qInstallMessageHandler(startupMessages);
        active_ = true;
    }
    ~GuiStart() { done(); }
    GuiStart(const GuiStart&) = delete;
    GuiStart& operator=(const GuiStart&) = delete;

    // The window system is up: messages go where they went before, the ones
    // held back first.
    void done() {
        if (!active_)
            return;
        active_ = false;
        qInstallMessageHandler(previous_);
        for (const QString& message : held_)
            std::fprintf(stderr, "%s\n", qPrintable(message));
        held_.clear();
    }

private:
    // Warnings are held back until the start succeeds or fails; a failure
    // prints one line, with the first warning as its reason (it names the
    // display), else the first line of Qt's own report.
    static void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtFatalMsg) {
            held_ << message;
            return;
        }
        const QString reason = (held_.isEmpty() ? message : held_.first()).section(QLatin1Char('\n'), 0, 0).trimmed();
        std::fprintf(stderr, "%s: cannot open its windows: %s\n", program_, qPrintable(reason));
        std::fflush(stderr);
        std::_Exit(-1);
    }

    static inline const char* program_ = "";
    static inline QStringList held_;
    static inline QtMessageHandler previous_ = nullptr;
    static inline bool active_ = false;
};

// Answers --help, --version and --man, else opens the window system and
// returns what run(app, options) returns. `title` names the program in the
// one line a failed start prints.
template <typename Run>
int runWindowProgram(const WindowProgram& program, const char* title, int& argc, char** argv, Run run) {
    keepRunningWithoutOutput();
    WindowStartOptions options;
    if (const std::optional<int> answered = windowProgramOptions(program, argc, argv, options))
        return *answered;
    GuiStart start(title);
    QApplication app(argc, argv);
    start.done();
    return run(app, options);
}

}  // namespace dravolt
