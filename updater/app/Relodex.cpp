#include "updater/app/Relodex.h"

#include "platform/serial/PortName.h"
#include "updater/app/SuccessSound.h"
#include "core/bsl/FirmwareFile.h"
#include "core/text/Catalogue.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace dravolt {

namespace {

QString defaultChooseFile(QWidget* parent, const QString& title, const QString& startDir, const QString& pattern) {
    // Read-only: the dialog offers no new folders, renames or deletions.
    return QFileDialog::getOpenFileName(parent, title, startDir, pattern, nullptr, QFileDialog::ReadOnly);
}

void defaultMessagePopup(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

// The number at the start of a baud field; 0 when none.
int leadingNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    auto match = number.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The file kind box: 0 HEX, 1 EHEX.
bsl::FirmwareKind kindOf(int index) { return index == 1 ? bsl::FirmwareKind::Ehex : bsl::FirmwareKind::Hex; }

// Paths reach the core in UTF-8 on every system (QFile::encodeName would give
// the ANSI code page on Windows).
std::string localPath(const QString& path) { return path.toStdString(); }

}  // namespace

RelodexWindow::RelodexWindow(QWidget* parent)
    : QWidget(parent), chooseFile_(defaultChooseFile), messagePopup_(defaultMessagePopup) {
    ui.setupUi(this);
    portField_ = std::make_unique<PortField>(ui.ComNum, ui.PortKind, [] {
        return QCoreApplication::translate("RelodexWindow", "Serial port");
    });
    sound_ = new SuccessSound(QString::fromLatin1(kSuccessSoundFile), this);
    fillPortList();
    ui.KeyFile->setPlaceholderText(
        QCoreApplication::translate("RelodexWindow", "default: ehex.key beside the program"));
    ui.KeyFile->setEnabled(ui.FileKind->currentIndex() == 1);

    connect(ui.Selctfile, &QPushButton::clicked, this, &RelodexWindow::Selctfile);
    connect(ui.ProgCB, &QPushButton::clicked, this, &RelodexWindow::ProgCB);
    connect(ui.ClrcounterCB, &QPushButton::clicked, this, &RelodexWindow::ClrcounterCB);
    connect(ui.Exit, &QPushButton::clicked, this, &RelodexWindow::Exit);
    connect(ui.FileKind, &QComboBox::currentIndexChanged, this,
            [this](int index) { ui.KeyFile->setEnabled(index == 1); });
    connect(ui.ComNum, &QComboBox::editTextChanged, this, &RelodexWindow::showPortKind);
    bootBaudTip_ = ui.BootBaud->toolTip();
    showPortKind();
}

void RelodexWindow::showPortKind() {
    const NetworkKind kind = portField_->kind();
    portField_->showKind(kind);
    const bool settable = kind != NetworkKind::Tcp;
    ui.BootBaud->setEnabled(settable);
    ui.BootBaud->setToolTip(
        settable
            ? bootBaudTip_
            : QCoreApplication::translate("RelodexWindow",
                                          "An RTU over TCP server keeps its own baud rate: the bootstrap loader is "
                                          "reached at the drive baud rate, which must be the server's."));
}

RelodexWindow::~RelodexWindow() {
    // The worker may still post to this window; it must be gone first.
    runFlag_.store(false);
    worker_.reset();
}

void RelodexWindow::fillPortList() {
    const std::vector<PortInfo> ports = listSerialPorts();
    for (const auto& port : ports)
        ui.ComNum->addItem(QString::fromStdString(portLabel(port)));
    if (ports.empty()) {
        ui.ComNum->setEditText(QStringLiteral("1"));
        return;
    }
    // A drive is flashed through a USB adapter far more often than through
    // an on-board port: the first USB serial port (33-64), else the first
    // CDC-ACM one (65-96), else the list's first.
    for (int first : {kFirstUsbPort, kFirstAcmPort})
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (ports[i].number >= first && ports[i].number < first + kPortFamilySize) {
                ui.ComNum->setCurrentIndex(static_cast<int>(i));
                return;
            }
}

void RelodexWindow::startWithPort(const QString& port) {
    const PortChoice choice = parsePortChoice(port.toStdString());
    int index = -1;
    if (choice.network != NetworkKind::None) {
        portField_->keepNetworkPort(port);
        index = ui.ComNum->findText(port, Qt::MatchExactly);
    } else if (choice.number > 0) {
        index = ui.ComNum->findText(QString::number(choice.number) + QStringLiteral(": "), Qt::MatchStartsWith);
    }
    if (index >= 0)
        ui.ComNum->setCurrentIndex(index);
    else
        ui.ComNum->setEditText(port);
    showPortKind();
}

void RelodexWindow::showCount() { ui.SuccessCount->setText(QString::number(successCount_)); }

void RelodexWindow::Selctfile() {
    fileKind_ = ui.FileKind->currentIndex();
    const QString pattern = fileKind_ == 1 ? QStringLiteral("*.ehex") : QStringLiteral("*.hex");
    const QString startDir = firmwarePath_.isEmpty() ? QString() : QFileInfo(firmwarePath_).absolutePath();
    const QString chosen = chooseFile_(this, QCoreApplication::translate("RelodexWindow", kSelectFirmwareTitle),
                                       startDir, pattern);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    firmwarePath_ = chosen;
    ui.FilePath->setText(QDir::toNativeSeparators(chosen));
}

bsl::RunSettings RelodexWindow::runSettings() const {
    bsl::RunSettings settings;
    settings.driveBaud = leadingNumber(ui.DriveBaud->currentText());
    settings.bootBaud = portField_->kind() != NetworkKind::Tcp ? leadingNumber(ui.BootBaud->currentText())
                                                               : settings.driveBaud;
    settings.firmwarePath = localPath(firmwarePath_);
    settings.kind = kindOf(fileKind_);
    settings.keyFile = bsl::ehexKeyFilePath(localPath(ui.KeyFile->text().trimmed()),
                                            localPath(QCoreApplication::applicationDirPath()));
    settings.recover = ui.InBootstrap->isChecked();
    settings.adapterEcho = ui.AdapterEcho->isChecked();
    settings.echoHint = "--echo, or the check box in the communication setup";
    settings.recoverHint = QCoreApplication::translate(
                               "RelodexWindow",
                               "A drive left in its bootstrap loader by an earlier failed run is reprogrammed with "
                               "\"%1\" checked.")
                               .arg(ui.InBootstrap->text())
                               .toStdString();
    settings.firmwareHint = QCoreApplication::translate("RelodexWindow", "choose the firmware file again with \"%1\"")
                                .arg(ui.Selctfile->text())
                                .toStdString();
    settings.loaderHint = QCoreApplication::translate(
                              "RelodexWindow",
                              "Relodex reads the loader from the folder XMC1300 in the folder it was started in: "
                              "start Relodex from the folder that holds XMC1300 (the installed launcher does), or "
                              "copy XMC1x_ASCLoader.hex there")
                              .toStdString();
    settings.strandedHint =
        QCoreApplication::translate("RelodexWindow",
                                    "the drive waits in its bootstrap loader: power it off and on, then run again with "
                                    "\"%1\" checked")
            .arg(ui.InBootstrap->text())
            .toStdString();
    return settings;
}

void RelodexWindow::ProgCB() {
    if (runFlag_.load() || progress_)
        return;  // a run is active, or its progress window is still open
    fileKind_ = ui.FileKind->currentIndex();

    if (firmwarePath_.isEmpty()) {
        messagePopup_(this, QString::fromUtf8(kNoFileTitle), QCoreApplication::translate("RelodexWindow", kNoFileText));
        return;
    }
    if (!bsl::firmwareKindFits(localPath(firmwarePath_), kindOf(fileKind_))) {
        const QString text = QString::fromUtf8(dravolt::text(TextId::FileKindWrong));
        messagePopup_(this, text, text);
        return;
    }

    runFlag_.store(true);
    erasing_ = false;
    runEnded_ = false;
    progress_ = new ProgressWindow(this);
    progress_->setProgressVisible(true);
    progress_->setProgress(0.0);
    connect(progress_, &ProgressWindow::stopRequested, this, &RelodexWindow::stopRun);

    const QString port = portField_->networkPort();
    if (!port.isEmpty() && portField_->keepNetworkPort(port))
        ui.ComNum->setEditText(port);

    SuccessSound* sound = sound_;
    worker_ = std::make_unique<ProgWorker>(runSettings(), portChoice(), runFlag_, [sound] { sound->playAndWait(); });
    ProgressWindow* window = progress_;
    connect(worker_.get(), &ProgWorker::lines, window, &ProgressWindow::appendLines);
    connect(worker_.get(), &ProgWorker::progressChanged, window, &ProgressWindow::setProgress);
    connect(worker_.get(), &ProgWorker::programmingStarted, window, [this, window] {
        erasing_ = true;
        window->setOkDimmed(true);
        window->setProgressVisible(true);
    });
    connect(worker_.get(), &ProgWorker::finishedState, window, [this, window] {
        runEnded_ = true;
        window->setOkDimmed(false);
        window->setProgressVisible(false);
        window->showFinished();
    });
    connect(worker_.get(), &ProgWorker::runSucceeded, this, [this, window] {
        ++successCount_;
        showCount();
        window->markSucceeded();
    });

    progress_->show();  // modal: the main window waits until the run is stopped
    worker_->start();
    emit runStarted();
}

void RelodexWindow::stopRun() {
    if (stopping_ || !progress_)
        return;
    const bool midRun = worker_ && !runEnded_;
    // Stopped after the erase has begun, the drive may be left without firmware.
    if (midRun && erasing_ &&
        QMessageBox::question(progress_, QString::fromUtf8(kStopQuestionTitle),
                              QCoreApplication::translate("RelodexWindow", kStopQuestionText),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    stopping_ = true;
    runFlag_.store(false);

    // The worker notices the flag between steps; a programming step runs to
    // its end. Meanwhile the window keeps painting its lines and progress.
    if (worker_ && !worker_->ended()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QEventLoop loop;
        connect(worker_.get(), &ProgWorker::workerEnded, &loop, &QEventLoop::quit);
        if (!worker_->ended())
            loop.exec();
        QApplication::restoreOverrideCursor();
    }
    worker_.reset();  // joins the thread, which has returned
    stopping_ = false;

    if (midRun) {
        // The verdict and the run's last lines (where it stopped, the way
        // back) stay in view; the next close request closes the window.
        progress_->setOkDimmed(false);
        progress_->setProgressVisible(false);
        progress_->showFinished();
        return;
    }
    progress_->clearConsole();
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
    emit runStopped();
}

void RelodexWindow::ClrcounterCB() {
    successCount_ = 0;
    showCount();
}

void RelodexWindow::Exit() { emit quitRequested(); }

void RelodexWindow::panelCB() { emit quitRequested(); }

void RelodexWindow::closeEvent(QCloseEvent* event) {
    if (progress_) {
        event->ignore();  // a run's window is open: it has to be closed first
        return;
    }
    panelCB();
    event->accept();
}

}  // namespace dravolt
