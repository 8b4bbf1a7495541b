#include "configurator/shell/QtDelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace dravolt {

namespace {

// Holds back the ticks of repeating timers: each requester that talks to
// the drive runs from one (the polls, the scan's steps, a table edit's
// write), and a tick held is one the timer gives again an interval later.
// Single-shot timers (the end of a pause) and the widgets' own timers (a
// cursor's blink) pass.
class RepeatingTicksHeld final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer)
            return false;
        const auto* timer = qobject_cast<QTimer*>(watched);
        return timer && !timer->isSingleShot();
    }
};

// Runs while a request waits on the line: the windows take what they were
// sent (new console lines, the progress bar) and repaint.
void paintWhileOnTheLine() {
    static thread_local bool inside = false;
    auto* app = QCoreApplication::instance();
    if (inside || !app || QThread::currentThread() != app->thread())
        return;
    inside = true;
    RepeatingTicksHeld held;
    app->installEventFilter(&held);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    app->removeEventFilter(&held);
    inside = false;
}

}  // namespace

QtDelay::QtDelay() : replaced_(setLineWaitHook(&paintWhileOnTheLine)) {}

QtDelay::~QtDelay() { setLineWaitHook(replaced_); }

void QtDelay::pause(double seconds) {
    if (seconds > 0)
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

void QtDelay::pauseWithEvents(double seconds) {
    if (seconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(seconds * 1000 + 0.5));
    loop.exec();
}

}  // namespace dravolt
