#pragma once
// The programming worker: one programming run on its own thread.
//
// `ProgThread()` is the thread's body. It steps the run while the run flag is
// set, repeating the finished step (a 0.2 s pause each) until the user closes
// the progress window, and closes the port on every way out.
//
// Nothing here touches a widget: console lines, progress, the OK button's
// state and the success count reach the GUI thread as queued calls. Lines and
// progress values are gathered while the GUI thread is busy and handed over
// in batches, so a fast loop (the loader answering "Protection error" again
// and again) cannot pile up events faster than the window can show them.

#include "core/bsl/ProgrammingRun.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace dravolt {

class ProgWorker final : public QObject {
    Q_OBJECT
public:
    // Plays the success sound and returns when it has ended (or at once when
    // there is no sound to play). Called on the worker thread.
    using SoundPlayer = std::function<void()>;

    ProgWorker(bsl::RunSettings settings, PortChoice port, std::atomic<bool>& runFlag, SoundPlayer playSound,
               QObject* parent = nullptr);
    ~ProgWorker() override;  // joins the thread (clear the run flag first)

    void start();
    // Waits for the thread to return; it must have ended or be ending.
    void join();
    bool ended() const { return ended_.load(); }

signals:
    void lines(const QStringList& lines);
    void progressChanged(double percent);
    void programmingStarted();  // step 5 begins: dim OK, show the progress indicator
    void finishedState();       // step 6: undim OK, hide the progress indicator
    void runSucceeded();        // add one to the success count
    void workerEnded();         // ProgThread has returned

private:
    class Console;
    class Observer;

    void ProgThread();
    void postLine(const std::string& text);
    void postProgress(double percent);
    void drainLines();
    void drainProgress();

    bsl::RunSettings settings_;
    PortChoice port_;
    std::atomic<bool>& runFlag_;
    SoundPlayer playSound_;
    std::thread thread_;
    std::atomic<bool> ended_{false};

    std::mutex linesMutex_;
    QStringList pendingLines_;
    bool linesPosted_ = false;
    std::atomic<double> latestProgress_{0.0};
    std::atomic<bool> progressPosted_{false};
};

}  // namespace dravolt
