#pragma once
// Relodex's main window: serial settings, file kind, firmware file, EHEX key
// file, success counter, and the buttons that select a file (`Selctfile`),
// start a run (`ProgCB`), clear the counter (`ClrcounterCB`) and end the
// program (`Exit`).
//
// A run lives from `ProgCB` to the stop: the progress window is loaded and
// shown modal, the worker runs on its own thread, and closing the progress
// window (`progOK`, `panelprgCB`) clears the run flag and waits, with the
// event loop running, until the worker has returned. A run that has begun
// erasing is stopped only after a question; a run stopped before its end
// leaves the progress window open with its verdict and its last lines (where
// it stopped, the way back), and the next close request closes it.

#include "updater/app/ProgThread.h"
#include "updater/app/ProgressWindow.h"
#include "gui/PortField.h"
#include "ui_Relodex.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace dravolt {

class SuccessSound;

// Texts of the window's message popups, translated in the window's context.
inline constexpr char kSelectFirmwareTitle[] = QT_TRANSLATE_NOOP("RelodexWindow", "Select firmware");
inline constexpr char kNoFileTitle[] = "Relodex";
inline constexpr char kNoFileText[] =
    QT_TRANSLATE_NOOP("RelodexWindow", "No firmware file selected. Choose one with \"Select file...\" first.");
// The question before a run that has begun erasing is stopped.
inline constexpr char kStopQuestionTitle[] = "Relodex";
inline constexpr char kStopQuestionText[] =
    QT_TRANSLATE_NOOP("RelodexWindow",
                      "The run has begun erasing the drive's flash. Stopped now, the drive may be left without "
                      "firmware, waiting in its bootstrap loader. Stop the run?");

class RelodexWindow final : public QWidget {
    Q_OBJECT
public:
    // The file dialog: title, start folder, the one file pattern. Returns the
    // chosen path, or an empty string when cancelled.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& title, const QString& startDir, const QString& pattern)>;
    // A message popup with its title and text.
    using MessagePopup = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    explicit RelodexWindow(QWidget* parent = nullptr);
    ~RelodexWindow() override;

    // The port the window starts with, as the user would type it (the
    // configurator passes the port it was using): a listed port is chosen in
    // the list, a network port is offered there from now on.
    void startWithPort(const QString& port);

    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void setMessagePopup(MessagePopup popup) { messagePopup_ = std::move(popup); }

    // The running run's progress window; null while no run is active.
    ProgressWindow* progressWindow() const { return progress_; }
    bool runActive() const { return runFlag_.load(); }
    int successCount() const { return successCount_; }
    QString firmwarePath() const { return firmwarePath_; }
    PortChoice portChoice() const { return portField_->choice(); }
    SuccessSound& sound() { return *sound_; }

    Ui::RelodexWindow ui;

signals:
    void quitRequested();
    void runStarted();
    void runStopped();

public slots:
    void Selctfile();
    void ProgCB();
    void ClrcounterCB();
    void Exit();
    void panelCB();
    // The progress window's OK button and close request.
    void stopRun();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillPortList();
    // The label names the port field's kind; on a raw TCP server the line
    // keeps the server's one rate, so the bootstrap baud rate is dimmed.
    void showPortKind();
    void showCount();
    bsl::RunSettings runSettings() const;

    FileChooser chooseFile_;
    MessagePopup messagePopup_;
    SuccessSound* sound_ = nullptr;

    std::atomic<bool> runFlag_{false};
    QString firmwarePath_;
    int fileKind_ = 0;  // 0 HEX, 1 EHEX
    int successCount_ = 0;
    std::unique_ptr<PortField> portField_;
    QString bootBaudTip_;  // the bootstrap baud rate's tip of the form
    QPointer<ProgressWindow> progress_;
    std::unique_ptr<ProgWorker> worker_;
    bool stopping_ = false;
    bool erasing_ = false;   // the run has begun erasing the flash
    bool runEnded_ = false;  // the run has reached its end (step 6)
};

}  // namespace dravolt
