#pragma once
// The progress window of one programming run: the message console (lines
// appended at the end), the progress indicator (0 to 100) and the OK button.
// Loaded afresh for each run and shown modal. The OK button (`progOK`), the
// window's close request (`panelprgCB`) and Escape all ask to stop the run;
// the main window does the stopping.

#include "ui_ProgressWindow.h"

#include <QDialog>
#include <QStringList>

namespace dravolt {

class ProgressWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    void appendLines(const QStringList& lines);
    void clearConsole();
    QStringList consoleLines() const;
    void setProgress(double percent);
    void setProgressVisible(bool visible);
    void setOkDimmed(bool dimmed);
    // The run's end: a short verdict beside the OK button, since the console
    // lines of a successful run end with the last erase's "Done!".
    void markSucceeded() { succeeded_ = true; }
    void showFinished();

    Ui::ProgressWindow ui;

signals:
    void stopRequested();
    void linesAppended(const QStringList& lines);

public slots:
    void progOK();
    void panelprgCB();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool succeeded_ = false;
};

}  // namespace dravolt
