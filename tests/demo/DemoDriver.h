#pragma once
// What both demo drivers share: they run a window program in this process,
// press its controls by object name as a user would, check what came of it,
// and leave a picture of the screen. Every wait is bounded; a driver that
// meets a message box records its text and closes it, so that nothing waits
// for a click that never comes.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace dravolt::demo {

// The value after `name` on the command line (`--name VALUE`), else `fallback`.
inline QString option(const char* name, const QString& fallback = QString()) {
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at > 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

// The shown top-level window of that object name, or null.
inline QWidget* shownWindow(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// The control of that object name in `window`, or null.
template <typename T> T* control(QWidget* window, const char* name) {
    return window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
}

class DemoDriver {
public:
    DemoDriver(QString screenshotPath) : screenshotPath_(std::move(screenshotPath)) {
        boxWatch_.setInterval(50);
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] { closeMessageBoxes(); });
        boxWatch_.start();
    }

    // Runs events until `done` holds or `seconds` have passed; false on the latter.
    static bool waitFor(const std::function<bool()>& done, double seconds) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > seconds * 1000)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QApplication::sendPostedEvents();
        }
        return true;
    }
    // Runs events for `seconds`, so that a window shows what it just got.
    static void settle(double seconds) {
        waitFor([] { return false; }, seconds);
    }

    // The texts of the message boxes met so far.
    const QStringList& messages() const { return messages_; }

    // The screen as the user would see it: every shown window at its place,
    // the active one on top.
    bool takeScreenshot() const {
        const QScreen* screen = QApplication::primaryScreen();
        QPixmap shot(screen ? screen->geometry().size() : QSize(1366, 768));
        shot.fill(QColor(0x3a, 0x4a, 0x5a));
        QPainter painter(&shot);
        QList<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
                windows << w;
        // Modal and active windows stand above the others.
        std::stable_sort(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) { return rank(a) < rank(b); });
        for (QWidget* w : windows)
            painter.drawPixmap(w->frameGeometry().topLeft(), w->grab());
        painter.end();
        return shot.save(screenshotPath_);
    }

    // Reports the outcome: "demo: " and the line, the screenshot taken, and
    // the exit code to end with (0 when `ok`).
    int finish(bool ok, const QString& line) {
        const bool shot = takeScreenshot();
        std::fprintf(ok ? stdout : stderr, "demo: %s\n", qPrintable(line));
        for (const QString& text : messages_)
            std::fprintf(stderr, "demo: the program said: %s\n", qPrintable(text));
        if (!shot) {
            std::fprintf(stderr, "demo: cannot write the screenshot %s\n", qPrintable(screenshotPath_));
            return 1;
        }
        std::printf("demo: screenshot in %s\n", qPrintable(screenshotPath_));
        std::fflush(stdout);
        return ok ? 0 : 1;
    }

private:
    static int rank(QWidget* w) {
        if (w->isModal())
            return 2;
        return w->isActiveWindow() ? 1 : 0;
    }

    void closeMessageBoxes() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                messages_ << (box->windowTitle() + ": " + box->text()).simplified();
                box->done(QMessageBox::Ok);
            }
    }

    QString screenshotPath_;
    QStringList messages_;
    QTimer boxWatch_;
};

}  // namespace dravolt::demo
