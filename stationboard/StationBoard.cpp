/*
 * Runs one station per serial port from a single window: it checks a recipe and the chosen ports,
 * starts a StationLoop over them and gives each port a tile. start() takes the fields once and
 * builds the record sink, the tiles with their watchers and then the loop, which is given
 * references or pointers to them; so the loop is always taken down first. runFlag_ is the shared
 * switch: lowering it asks the stations to end. Each port's end counts portsRunning_ down, and the
 * last one joins the loop and closes the records. The loop itself is kept afterwards, so that a
 * drive left in its loader can still be recovered.
 */
#include "stationboard/StationBoard.h"

#include "core/link/LinkSettings.h"
#include "core/station/FirstUnitChecks.h"
#include "platform/HostName.h"
#include "platform/ProcessText.h"
#include "platform/Utf8Path.h"
#include "platform/serial/PortName.h"
#include "records/RecordSink.h"
#include "stationboard/records/RecordsWindow.h"
#include "updater/app/SuccessSound.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace dravolt {

// The stations' lines, whole lines from any thread, appended to the log on
// the window's thread.
class StationBoard::LogConsole final : public Console {
public:
    explicit LogConsole(QPlainTextEdit* log) : log_(log) {}
    void line(const std::string& text) override {
        // Widgets may be touched only on their own thread, so the line is queued to it. The call
        // carries its own copy of the text, and its QPointer turns null if the log widget is
        // deleted before the call runs.
        QMetaObject::invokeMethod(
            log_.data(),
            [log = log_, text = QString::fromStdString(text)] {
                if (log)
                    log->appendPlainText(text);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QPlainTextEdit> log_;
};

namespace {

// The traffic log's lines: the board keeps none.
class UnheardConsole final : public Console {
public:
    // The loop takes a traffic console by reference, so one has to exist even though its lines are
    // dropped.
    void line(const std::string&) override {}
};

// The starting value of chooseFile_, through which chooseRecipe() asks for its file. A cancelled
// dialog gives an empty string, which the caller takes as "no change".
QString defaultChooseFile(QWidget* parent, const QString& title, const QString& startDir, const QString& pattern) {
    return QFileDialog::getOpenFileName(parent, title, startDir, pattern);
}

constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200};

}  // namespace

StationBoard::StationBoard(QWidget* parent) : QWidget(parent), chooseFile_(defaultChooseFile) {
    ui.setupUi(this);
    portField_ = std::make_unique<PortField>(ui.ComNum, ui.PortKind, [this] { return tr("Serial port"); });
    passSound_ = new SuccessSound(QString::fromLatin1(kSuccessSoundFile), this);
    failSound_ = new SuccessSound(QString::fromLatin1(kFailSoundFile), this);
    // The rate travels as the item's data; checked() reads the number from there and not from the
    // text.
    for (int rate : kBaudRates)
        ui.Baud->addItem(QString::number(rate), rate);
    ui.Baud->setCurrentIndex(ui.Baud->findData(kDefaultBaud));
    ui.Records->setText(QString::fromLatin1(kDefaultRecordsFile));
    fillPortList();
    // editTextChanged is connected only at the end of the constructor, so the first kind is shown
    // by a direct call.
    showPortKind();
    showRunning();

    connect(ui.OpenRecipe, &QPushButton::clicked, this, &StationBoard::chooseRecipe);
    connect(ui.AddPort, &QPushButton::clicked, this, &StationBoard::addPort);
    connect(ui.ComNum->lineEdit(), &QLineEdit::returnPressed, this, &StationBoard::addPort);
    connect(ui.RemovePort, &QPushButton::clicked, this, &StationBoard::removePort);
    connect(ui.Start, &QPushButton::clicked, this, &StationBoard::start);
    connect(ui.Stop, &QPushButton::clicked, this, &StationBoard::stop);
    connect(ui.ShowRecords, &QPushButton::clicked, this, &StationBoard::showRecords);
    connect(ui.ComNum, &QComboBox::editTextChanged, this, &StationBoard::showPortKind);
}

StationBoard::~StationBoard() {
    // Lowered before the join, which would otherwise wait for stations that nobody has told to
    // end.
    runFlag_ = false;
    loop_.reset();  // joins: no station calls a watcher or the log after this
    if (sink_)
        sink_->finish();
}

bool StationBoard::useChinese(const QString& languageFile) {
    // Without the main translation nothing changes and the caller gets false; the records view's
    // own translation is optional. Both are installed before retranslate(), because tr() looks
    // texts up in the installed translators.
    if (!translator_.load(languageFile))
        return false;
    QCoreApplication::installTranslator(&translator_);
    if (loadRecordsViewChinese(recordsTranslator_))
        QCoreApplication::installTranslator(&recordsTranslator_);
    retranslate();
    return true;
}

void StationBoard::retranslate() {
    ui.retranslateUi(this);
    for (PortTile* tile : tiles_)
        tile->retranslate();
    showPortKind();
    // Opening the recipe again repeats its checks, which words their result in the new language;
    // it also reads the file afresh.
    if (!recipePath_.isEmpty())
        openRecipe(recipePath_);
    else
        ui.Checks->setText(tr("No recipe opened"));
}

void StationBoard::fillPortList() {
    // As the communication setup lists them: number, device, the adapter's name and serial number.
    for (const PortInfo& port : listSerialPorts())
        ui.ComNum->addItem(QString::fromStdString(portLabel(port)), QString::fromStdString(port.device));
    // A combo box that was empty selects its first item by itself; clearing the text keeps that
    // port from looking chosen.
    ui.ComNum->setEditText(QString());
}

void StationBoard::showPortKind() { portField_->showKind(portField_->kind()); }

void StationBoard::chooseRecipe() {
    const QString start = recipePath_.isEmpty() ? QString() : QFileInfo(recipePath_).absolutePath();
    const QString chosen = chooseFile_(this, tr("Open a station recipe"), start, tr("Station recipes (*.ini)"));
    if (!chosen.isEmpty())
        openRecipe(chosen);
}

bool StationBoard::openRecipe(const QString& path) {
    // Kept even if the recipe is then refused, so the next file dialog opens in the same folder
    // and start() checks this same path again.
    recipePath_ = path;
    ui.RecipePath->setText(QDir::toNativeSeparators(path));
    std::string text;
    ui.RecipeText->setPlainText(readFileBytes(path.toStdString(), text) ? QString::fromStdString(text) : QString());
    // Both are thrown away: only the verdict shown matters here. start() fills its own pair from
    // the file as it is by then.
    station::Recipe recipe;
    station::PortSetup line;
    return checked(recipe, line);
}

QStringList StationBoard::chosenPorts() const {
    QStringList ports;
    for (int i = 0; i < ui.Ports->count(); ++i)
        ports << ui.Ports->item(i)->text();
    return ports;
}

void StationBoard::addPort() {
    // A port of the list by its device; one typed as the user wrote it.
    const int index = ui.ComNum->findText(ui.ComNum->currentText());
    const QString port = (index >= 0 ? ui.ComNum->itemData(index).toString() : ui.ComNum->currentText()).trimmed();
    // This catches only the same spelling twice. Two names for one port are found later, by
    // checkStationPorts().
    if (port.isEmpty() || chosenPorts().contains(port))
        return;
    // Only a port the field itself recognises as a network port is handed back to it to keep.
    if (portField_->networkPort() == port)
        portField_->keepNetworkPort(port);
    ui.Ports->addItem(port);
    ui.ComNum->setEditText(QString());
    if (!recipePath_.isEmpty()) {
        station::Recipe recipe;
        station::PortSetup line;
        checked(recipe, line);
    }
}

void StationBoard::removePort() {
    if (running())
        return;
    // With no row selected takeItem() returns null, and deleting null does nothing.
    delete ui.Ports->takeItem(ui.Ports->currentRow());
}

void StationBoard::showChecks(const QString& files, const QString& ports, bool good) {
    // The files' result is the first line and the ports' the second. start() cuts the first line
    // out again to put a new ports message under it, so the files text has to stay on one line.
    ui.Checks->setText(files + "\n" + ports);
    ui.Checks->setStyleSheet(good ? QStringLiteral("color: #1b8a2e;") : QStringLiteral("color: #c62828;"));
}

// The checks `dravolt station` makes before its first unit, on the recipe as
// it is now: its keys and files, the flash's loader and key, the ports
// (each named once; no bootstrap baud rate on a raw TCP server).
bool StationBoard::checked(station::Recipe& recipe, station::PortSetup& line) {
    // Each check needs the one before it: the recipe names the files, and the ports are judged
    // against the recipe and the baud rate. The first refusal ends the run of checks with its
    // reason on show. On success `recipe` and `line` hold what start() goes on with.
    std::string reason;
    if (!station::readRecipe(recipePath_.toStdString(), recipe, reason)) {
        showChecks(tr("Recipe refused: %1").arg(QString::fromStdString(reason)), QString(), false);
        return false;
    }
    station::resolveFlashFiles(recipe, programFolder());
    // Set before the file check, which is given `line` as well.
    line.link.serial.baud = ui.Baud->currentData().toInt();
    if (station::checkFlashFiles(recipe, line, reason) != station::FirstUnitCheck::Good) {
        showChecks(tr("Files refused: %1").arg(QString::fromStdString(reason)), QString(), false);
        return false;
    }
    const QString files = recipe.firmwarePath.empty()
                              ? tr("Files checked: no flash step")
                              : tr("Files checked: firmware, loader%1 and boot rate")
                                    .arg(recipe.kind == bsl::FirmwareKind::Ehex ? tr(", key") : QString());
    const QStringList chosen = chosenPorts();
    if (chosen.isEmpty()) {
        showChecks(files, tr("Ports: add a port to start"), false);
        return false;
    }
    std::vector<std::string> ports;
    for (const QString& port : chosen)
        ports.push_back(port.toStdString());
    // Filled for the PortTwice answer, and read only there; a plain refusal explains itself in
    // `reason`.
    station::PortTwice twice;
    switch (station::checkStationPorts(recipe, ports, line.link.serial.baud, reason, twice)) {
    case station::FirstUnitCheck::Good: break;
    case station::FirstUnitCheck::Refused:
        showChecks(files, tr("Ports refused: %1").arg(QString::fromStdString(reason)), false);
        return false;
    case station::FirstUnitCheck::PortTwice:
        showChecks(files,
                   tr("Ports refused: %1 and %2 are the same port (%3): one tile per port; remove one")
                       .arg(QString::fromStdString(twice.first), QString::fromStdString(twice.second),
                            QString::fromStdString(twice.identity)),
                   false);
        return false;
    }
    showChecks(files, tr("Ports checked: %n port(s), each named once", nullptr, static_cast<int>(ports.size())), true);
    return true;
}

void StationBoard::makeTiles(const QStringList& ports) {
    // Tiles go before watchers, since each tile holds a reference to its watcher. No loop may
    // still be using the old watchers, which is why start() drops loop_ before it comes here.
    for (PortTile* tile : tiles_)
        delete tile;
    tiles_.clear();
    watchers_.clear();
    // At most three columns: with five ports the last one, i = 4, lands in row 1, column 1. With
    // no ports the loop below does not run, so nothing is divided by zero.
    const int columns = ports.size() < 3 ? static_cast<int>(ports.size()) : 3;
    for (int i = 0; i < ports.size(); ++i) {
        // Held by pointer so that a watcher keeps its address while the vector grows; its tile and
        // the loop both keep that address.
        watchers_.push_back(std::make_unique<TileWatcher>(runFlag_));
        auto* tile = new PortTile(ports[i], *watchers_.back(), ui.Tiles);
        ui.TileGrid->addWidget(tile, i / columns, i % columns);
        connect(tile, &PortTile::unitJudged, this, &StationBoard::play);
        // The index i also names the port's line in loop_, because start() builds its setups from
        // the same list in the same order.
        connect(tile, &PortTile::recoveryWanted, this, [this, i] { recoverAfterEnd(static_cast<std::size_t>(i)); });
        // The tile connected itself to this signal in its constructor, so its portEnded() runs
        // before the board's: by the time runEnded() is emitted, the last tile already shows its
        // end.
        connect(watchers_.back().get(), &TileWatcher::ended, this, &StationBoard::portEnded);
        connect(watchers_.back().get(), &TileWatcher::recordKept, this, [this] {
            if (records_)
                records_->refresh();
        });
        tiles_.push_back(tile);
    }
}

void StationBoard::start() {
    if (running())
        return;
    station::Recipe recipe;
    station::PortSetup line;
    if (recipePath_.isEmpty()) {
        showChecks(tr("Open a recipe first"), QString(), false);
        return;
    }
    if (!checked(recipe, line))
        return;
    line.link.timeoutSeconds = kDefaultTimeoutMs / 1000.0;
    std::string error;
    const QStringList ports = chosenPorts();
    std::vector<std::string> names;
    for (const QString& port : ports)
        names.push_back(port.toStdString());
    // Tried before anything of the last run is touched: if a port does not open, the earlier tiles
    // and their loop stay as they were.
    if (station::checkPortsOpen(names, line.link.serial, line.link.timeoutSeconds, error) !=
        station::FirstUnitCheck::Good) {
        showChecks(ui.Checks->text().section('\n', 0, 0), tr("Port refused: %1").arg(QString::fromStdString(error)),
                   false);
        return;
    }
    // A run left from the last Start (its drives recovered or not) ends here.
    loop_.reset();
    if (sink_)
        sink_->finish();
    // The sink's callback holds log_'s bare pointer, so the old sink has to go before the old log
    // is replaced.
    sink_.reset();
    log_ = std::make_unique<LogConsole>(ui.Log);
    traffic_ = std::make_unique<UnheardConsole>();
    // Raised before the sink is opened, because the sink is given the flag too; a failed opening
    // lowers it again.
    runFlag_ = true;
    const std::string where = ui.Records->text().trimmed().toStdString();
    sink_ = openRecordSink(where, error, {[log = log_.get()](const std::string& text) { log->line(text); }, &runFlag_});
    if (!sink_) {
        runFlag_ = false;
        showChecks(ui.Checks->text().section('\n', 0, 0),
                   tr("Cannot keep the records in %1: %2")
                       .arg(QString::fromStdString(maskedPlace(where)), QString::fromStdString(error)),
                   false);
        return;
    }
    // The loop is built from the board's own copy, which outlives this call; the local one ends
    // with it.
    recipe_ = recipe;
    makeTiles(ports);
    std::vector<station::PortSetup> setups;
    std::vector<station::StationWatcher*> watching;
    const std::string host = hostName();
    // names, watchers_ and the setups share one index, so each station reports to the tile of its
    // own port.
    for (std::size_t i = 0; i < names.size(); ++i) {
        station::PortSetup setup = line;
        setup.link.port = names[i];
        setup.slave = ui.Slave->value();
        setup.skipFlashIfCurrent = ui.SkipFlash->isChecked();
        setup.host = host;
        setup.programVersion = DRAVOLT_VERSION;
        setup.operatorName = ui.Operator->text().trimmed().toStdString();
        setup.unitNumbers = sink_.get();
        setup.recoverCommand = tr("the tile's \"Reprogram the drive\" button").toStdString();
        setups.push_back(std::move(setup));
        watching.push_back(watchers_[i].get());
    }
    const station::LoopSettings settings{false, ui.AskSerial->isChecked()};
    loop_ = std::make_unique<station::StationLoop>(recipe_, setups, *log_, *traffic_, *sink_, runFlag_, watching,
                                                   settings);
    // Set before the loop starts, since a port can end at once and portEnded() counts down from
    // this number.
    portsRunning_ = static_cast<int>(names.size());
    showRunning();
    loop_->start();
}

// Only a request. Start comes back once the last port has reported its end to portEnded().
void StationBoard::stop() { runFlag_ = false; }

void StationBoard::showRecords() {
    const std::string where = ui.Records->text().trimmed().toStdString();
    if (records_ && recordsPlace_ != where)
        records_->close();  // deletes itself
    if (!records_) {
        records_ = new RecordsWindow(where, this);
        // The board stays the owner, but with this flag the records open as a window of their own
        // and not inside the board.
        records_->setWindowFlag(Qt::Window);
        records_->setAttribute(Qt::WA_DeleteOnClose);
        recordsPlace_ = where;
    }
    records_->show();
    records_->raise();
    records_->activateWindow();
}

void StationBoard::portEnded() {
    // With three ports the count goes 2, 1, 0, and only the last call passes. Then the threads are
    // joined before the sink is finished, so no station can still be adding a record.
    if (--portsRunning_ > 0)
        return;
    loop_->join();
    sink_->finish();
    // A run can also end by itself, without Stop, so the flag is lowered here too.
    runFlag_ = false;
    showRunning();
    emit runEnded();
}

void StationBoard::recoverAfterEnd(std::size_t port) {
    // Nothing happens without a loop, while a port still runs, for an index outside the loop, or
    // when the port's drive is not in its loader.
    if (!loop_ || portsRunning_ > 0 || port >= loop_->size() || !loop_->line(port).driveInLoader())
        return;
    // Recoveries of several ports may overlap under the one flag. With two going, the first to
    // finish leaves the count at 1 and the flag up; the second brings it to 0 and lowers it.
    ++recoveries_;
    runFlag_ = true;
    // Makes the connection below serve once. The lambda has to disconnect a connection that exists
    // only after connect() returns, so both share this holder.
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(watchers_[port].get(), &TileWatcher::recoveryDone, this, [this, done] {
        disconnect(*done);
        if (--recoveries_ == 0)
            runFlag_ = false;
        showRunning();
    });
    showRunning();
    // Started after the connection is made, so that its end cannot be missed.
    loop_->recoverAfterEnd(port);
}

void StationBoard::showRunning() {
    // Called again whenever portsRunning_ or recoveries_ has changed. start() reads the fields
    // once, so they are locked during a run; otherwise they could show values the stations are not
    // using.
    const bool busy = running();
    ui.Start->setEnabled(!busy);
    ui.Stop->setEnabled(busy);
    ui.OpenRecipe->setEnabled(!busy);
    ui.AddPort->setEnabled(!busy);
    ui.RemovePort->setEnabled(!busy);
    ui.Baud->setEnabled(!busy);
    ui.Slave->setEnabled(!busy);
    ui.Records->setEnabled(!busy);
    ui.AskSerial->setEnabled(!busy);
    ui.SkipFlash->setEnabled(!busy);
    ui.Operator->setEnabled(!busy);
}

// On a thread of the board's own pool: the port's station goes on meanwhile.
void StationBoard::play(bool passed) {
    SuccessSound* sound = passed ? passSound_ : failSound_;
    // playAndWait() blocks, hence the other thread. The job captures only the sound, which is a
    // child of the board and so is deleted after the board's members, the pool among them.
    sounds_.start([sound] { sound->playAndWait(); });
}

std::vector<PortTile*> StationBoard::tiles() const { return tiles_; }

void StationBoard::closeEvent(QCloseEvent* event) {
    // The stations end their steps first: a drive is never cut off mid-flash
    // by the window going away.
    runFlag_ = false;
    // This holds the window's thread until the stations are done, so the window closes only then.
    // Before the first Start there is no loop to wait for.
    if (loop_)
        loop_->join();
    event->accept();
}

}  // namespace dravolt
