#include "updater/app/ProgThread.h"

#include <QMetaObject>

namespace dravolt {

// The run's console: every line goes to the progress window's text box.
class ProgWorker::Console final : public dravolt::Console {
public:
    explicit Console(ProgWorker& worker) : worker_(worker) {}
    void line(const std::string& text) override { worker_.postLine(text); }

private:
    ProgWorker& worker_;
};

// What the run tells the window besides lines, posted to the GUI thread.
// The sound is the exception: the run waits for it, as it waits for a pause.
class ProgWorker::Observer final : public bsl::RunObserver {
public:
    explicit Observer(ProgWorker& worker) : worker_(worker) {}
    void setPercent(double percent) override { worker_.postProgress(percent); }
    void programmingStarted() override { post(&ProgWorker::programmingStarted); }
    void runSucceeded() override {
        if (worker_.playSound_)
            worker_.playSound_();
        post(&ProgWorker::runSucceeded);
    }
    void finished() override { post(&ProgWorker::finishedState); }

private:
    void post(void (ProgWorker::*signal)()) {
        ProgWorker* w = &worker_;
        QMetaObject::invokeMethod(
            w, [w, signal] { (w->*signal)(); }, Qt::QueuedConnection);
    }
    ProgWorker& worker_;
};

ProgWorker::ProgWorker(bsl::RunSettings settings, PortChoice port, std::atomic<bool>& runFlag, SoundPlayer playSound,
                       QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      port_(std::move(port)),
      runFlag_(runFlag),
      playSound_(std::move(playSound)) {}

ProgWorker::~ProgWorker() {
    runFlag_.store(false);
    join();
}

void ProgWorker::start() {
    ended_.store(false);
    thread_ = std::thread([this] { ProgThread(); });
}

void ProgWorker::join() {
    if (thread_.joinable())
        thread_.join();
}

void ProgWorker::ProgThread() {
    {
        Console console(*this);
        Observer observer(*this);
        SleepDelay delay;
        bsl::ProgrammingRun run(settings_, bsl::portOpenerFor(port_, settings_.adapterEcho), console, delay, observer);
        // The flag is read fresh before every step; a stop takes effect when
        // the current step has ended. Step 6 repeats with its 0.2 s pause.
        while (runFlag_.load())
            run.step();
        run.stop();
    }
    ended_.store(true);
    QMetaObject::invokeMethod(
        this, [this] { emit workerEnded(); }, Qt::QueuedConnection);
}

void ProgWorker::postLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(linesMutex_);
    pendingLines_.push_back(QString::fromStdString(text));
    if (!linesPosted_) {
        linesPosted_ = true;
        QMetaObject::invokeMethod(this, &ProgWorker::drainLines, Qt::QueuedConnection);
    }
}

void ProgWorker::drainLines() {
    QStringList batch;
    {
        std::lock_guard<std::mutex> lock(linesMutex_);
        batch.swap(pendingLines_);
        linesPosted_ = false;
    }
    if (!batch.isEmpty())
        emit lines(batch);
}

void ProgWorker::postProgress(double percent) {
    latestProgress_.store(percent);
    if (!progressPosted_.exchange(true))
        QMetaObject::invokeMethod(this, &ProgWorker::drainProgress, Qt::QueuedConnection);
}

void ProgWorker::drainProgress() {
    progressPosted_.store(false);
    emit progressChanged(latestProgress_.load());
}

}  // namespace dravolt
