/*
 * Turns what one port's TileWatcher reports into the words, colours, progress and counts of that
 * port's tile. The constructor wires the watcher's signals, and a change of state goes through
 * show(), which sets the state, the text under it and the colour together and ends the step's
 * clock once no step runs. The other way round, the serial number and the request for a recovery
 * go to the watcher; after portEnded() the request leaves as recoveryWanted() instead. Between
 * signals, shows_ and verdict_ decide whether a finished unit's verdict outlives the wait for the
 * next drive.
 */
#include "stationboard/PortTile.h"

#include "core/station/SerialNumber.h"

namespace dravolt {

namespace {
const QColor kPassGreen(0x1b, 0x8a, 0x2e);
const QColor kFailRed(0xc6, 0x28, 0x28);
const QColor kStoppedAmber(0xe0, 0x9b, 0x00);
}  // namespace

PortTile::PortTile(const QString& port, TileWatcher& watcher, QWidget* parent) : QFrame(parent), watcher_(watcher) {
    ui.setupUi(this);
    ui.PortName->setText(port);
    ui.Recover->hide();
    ui.Progress->hide();
    showCounts();
    show(Shows::Idle, tr("Ready"), QString());
    // The tick only repaints; stepClock_ does the measuring, so a late tick adds no error. Ten a
    // second suit the one decimal shown: 12340 ms reads "12.3 s".
    secondsTick_.setInterval(100);
    connect(&secondsTick_, &QTimer::timeout, this,
            [this] { ui.Seconds->setText(tr("%1 s").arg(stepClock_.elapsed() / 1000.0, 0, 'f', 1)); });
    connect(ui.Serial, &QLineEdit::returnPressed, this, &PortTile::enterSerial);
    connect(ui.Recover, &QPushButton::clicked, this, &PortTile::recoverPressed);

    connect(&watcher_, &TileWatcher::serialWanted, this, [this] {
        running_ = true;
        show(Shows::SerialWanted, tr("Scan the serial number"), tr("The next unit: its serial number, then Enter"));
        // With the focus here, a scanner that types like a keyboard fills the field, and its Enter
        // runs enterSerial().
        ui.Serial->setFocus();
    });
    connect(&watcher_, &TileWatcher::waitingForDriveNow, this, [this] {
        running_ = true;
        if (!keepVerdict(tr("Waiting for the next drive")))
            show(Shows::Waiting, tr("Waiting for a drive"), QString());
    });
    connect(&watcher_, &TileWatcher::stepBegan, this, [this](int unit, const QString& step) {
        show(Shows::Step, step, tr("Unit %1").arg(unit));
        ui.Progress->setValue(0);
        ui.Progress->show();
        // Restarted at each step, so the seconds are the step's own and not the unit's.
        stepClock_.start();
        secondsTick_.start();
    });
    connect(&watcher_, &TileWatcher::progressed, this,
            [this](double percent) { ui.Progress->setValue(static_cast<int>(percent)); });
    connect(&watcher_, &TileWatcher::unitDone, this, &PortTile::unitDone);
    connect(&watcher_, &TileWatcher::recordUnkept, this, [this](int unit, const QString& message) {
        // The message goes in with the last arg(), so a percent sign inside it is not taken for a
        // place marker.
        ui.Failures->insertItem(0, tr("Unit %1: the record was not kept: %2").arg(unit).arg(message));
    });
    connect(&watcher_, &TileWatcher::waitingForUnplugNow, this, [this] {
        if (!keepVerdict(tr("Unplug the drive")))
            show(Shows::Unplug, tr("Unplug the drive"), QString());
    });
    connect(&watcher_, &TileWatcher::leftInLoader, this, [this](int unit) {
        // Handing shows_ back to show() keeps the colour of a FAIL or STOPPED. The joined text
        // also becomes the new verdict_, so after a FAIL keepVerdict() goes on showing this
        // instruction.
        inLoader_ = true;
        // The unit's verdict stays, its colour too: the line under it says what the drive needs.
        show(shows_ == Shows::Stopped || shows_ == Shows::Fail ? shows_ : Shows::InLoader, ui.State->text(),
             ui.Detail->text() + "\n" +
                 tr("Unit %1's drive waits in its bootstrap loader: power it off and on, then press "
                    "\"Reprogram the drive\"")
                     .arg(unit));
        ui.Recover->show();
        ui.Recover->setEnabled(true);
    });
    connect(&watcher_, &TileWatcher::recoveryDone, this, [this](bool recovered) {
        // After a failed try the button stays, and is enabled again because recoverPressed()
        // disabled it.
        inLoader_ = !recovered;
        ui.Recover->setVisible(inLoader_);
        ui.Recover->setEnabled(true);
        if (recovered)
            show(Shows::Idle, tr("Recovered"), tr("The drive runs its firmware again"));
        else
            show(Shows::InLoader, tr("Not recovered"),
                 tr("The drive still waits in its bootstrap loader: power it off and on, then press \"Reprogram the "
                    "drive\" again"));
    });
    connect(&watcher_, &TileWatcher::ended, this, &PortTile::portEnded);
}

void PortTile::show(Shows shows, const QString& state, const QString& detail) {
    shows_ = shows;
    ui.State->setText(state);
    ui.Detail->setText(detail);
    // Kept apart from the label, since keepVerdict() and enterSerial() write to the label without
    // changing the state.
    verdict_ = detail;
    // Leaving a step by whichever way ends its clock and bar here, so the callers need not do it.
    if (shows != Shows::Step) {
        secondsTick_.stop();
        ui.Progress->hide();
        ui.Seconds->clear();
    }
    switch (shows) {
    case Shows::Pass: paintState(kPassGreen, Qt::white); break;
    case Shows::Fail: paintState(kFailRed, Qt::white); break;
    case Shows::Stopped:
    case Shows::InLoader:
    case Shows::Recovering: paintState(kStoppedAmber, Qt::black); break;
    default: paintState(palette().color(QPalette::Window), palette().color(QPalette::WindowText)); break;
    }
}

// The verdict stays on the tile until the next unit's first step: only the
// line under it says what the port waits for now.
bool PortTile::keepVerdict(const QString& waitingFor) {
    if (shows_ != Shows::Pass && shows_ != Shows::Fail)
        return false;
    // Built from verdict_, not from the label, so a second wait replaces the first: "Unit 7" with
    // "Unplug the drive" turns into "Unit 7" with "Waiting for the next drive", never three lines.
    ui.Detail->setText(verdict_ + "\n" + waitingFor);
    return true;
}

void PortTile::paintState(const QColor& background, const QColor& text) {
    QPalette colours = ui.State->palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    ui.State->setPalette(colours);
}

void PortTile::showCounts() {
    const int units = passed_ + failed_;
    // No unit yet gives "-" instead of a division by zero; 7 passed and 1 failed give 87.5 %.
    const QString yield = units ? QString::number(100.0 * passed_ / units, 'f', 1) + " %" : QStringLiteral("-");
    ui.Counts->setText(tr("Passed %1   Failed %2   Yield %3").arg(passed_).arg(failed_).arg(yield));
}

void PortTile::unitDone(const UnitEnd& end) {
    const QString serial = end.serial.isEmpty() ? QString() : tr(" (serial %1)").arg(end.serial);
    if (end.result == QLatin1String("pass")) {
        ++passed_;
        show(Shows::Pass, tr("PASS"), tr("Unit %1%2").arg(end.unit).arg(serial));
    } else if (end.result == QLatin1String("stopped")) {
        // A stopped unit counts as neither passed nor failed, so it leaves the yield alone.
        // Serial, step and reason go in by one arg() call, which does not search the inserted
        // texts for further markers.
        show(Shows::Stopped, tr("STOPPED"), tr("Unit %1%2: %3: %4").arg(end.unit).arg(serial, end.step, end.reason));
    } else {
        ++failed_;
        show(Shows::Fail, tr("FAIL"), tr("Unit %1%2: %3: %4").arg(end.unit).arg(serial, end.step, end.reason));
        ui.Failures->insertItem(0, tr("Unit %1%2: %3: %4").arg(end.unit).arg(serial, end.step, end.reason));
        // A loop, because recordUnkept lines share this list: five entries, an unkept record and
        // this failure make seven, and two go.
        while (ui.Failures->count() > kTileFailuresShown)
            delete ui.Failures->takeItem(ui.Failures->count() - 1);
    }
    showCounts();
    if (end.result != QLatin1String("stopped"))
        emit unitJudged(end.result == QLatin1String("pass"));
}

void PortTile::enterSerial() {
    std::string serial = ui.Serial->text().toStdString();
    std::string problem;
    // The call takes the text by reference, so the watcher gets it as the call leaves it.
    switch (station::takeSerialNumber(serial, problem)) {
    case station::SerialEntry::Taken:
        watcher_.enterSerial(serial);
        ui.Serial->clear();
        break;
    case station::SerialEntry::Empty: break;
    case station::SerialEntry::Refused:
        // Straight to the label, so the state and verdict_ stay. Selecting the refused text lets
        // the next scan overwrite it.
        ui.Detail->setText(tr("Serial number refused: %1; scan it again").arg(QString::fromStdString(problem)));
        ui.Serial->selectAll();
        break;
    }
}

void PortTile::recoverPressed() {
    ui.Recover->setEnabled(false);
    show(Shows::Recovering, tr("Reprogramming"), tr("The station reprograms the drive in its bootstrap loader"));
    // While the port's loop runs, its own station is asked; after that the board has to start the
    // recovery.
    if (running_)
        watcher_.askRecovery();
    else
        emit recoveryWanted();
}

void PortTile::portEnded() {
    running_ = false;
    secondsTick_.stop();
    // Only states that promise more work become STOPPED; a verdict or a drive in its loader stays
    // on view.
    if (shows_ == Shows::Waiting || shows_ == Shows::SerialWanted || shows_ == Shows::Step || shows_ == Shows::Unplug)
        show(Shows::Stopped, tr("STOPPED"), QString());
}

void PortTile::retranslate() {
    ui.retranslateUi(this);
    showCounts();
}

}  // namespace dravolt
