/*
 * Lists the records of one place as a table, a summary and two charts, and exports the listed
 * units as CSV. refresh() takes the filter from the controls and starts a thread that fills a
 * Listing; listed(), back on the window's thread, moves the result into the members and
 * showRecords() draws them. One read runs at a time: a refresh during a read only sets again_, and
 * listed() then starts the next. The reading thread works on its own copy of the place and on the
 * Listing, not on the window's members, so these need no lock.
 */
#include "stationboard/records/RecordsWindow.h"

#include "platform/WholeFile.h"
#include "records/RecordCsv.h"
#include "records/RecordQueries.h"
#include "stationboard/records/ShiftStart.h"

#include "ui_RecordsWindow.h"

#include <QEvent>
#include <QTableWidgetItem>
#include <QThread>
#include <QTranslator>

#include <qcustomplot.h>

#include <utility>

namespace dravolt {

namespace {

// The records' UTC time ("2026-12-30T08:15:30.500Z") as the user's clock
// shows it.
QString localTime(const std::string& utc) {
    return QDateTime::fromString(QString::fromStdString(utc), Qt::ISODateWithMs)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

RecordsWindow::RecordsWindow(std::string where, QWidget* parent, Clock now)
    : QWidget(parent), ui(new Ui::RecordsWindow), where_(std::move(where)), now_(std::move(now)) {
    ui->setupUi(this);
    hours_ = makeHourChart(ui->hourPlot);
    pareto_ = makeParetoChart(ui->paretoPlot);
    ui->placeLabel->setText(text(maskedPlace(where_)));
    ui->sinceEdit->setDateTime(shiftStart(now_()));
    ui->sinceEdit->setEnabled(false);
    ui->unitsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->unitsTable->horizontalHeader()->setStretchLastSection(true);
    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 1);

    connect(ui->refreshButton, &QPushButton::clicked, this, &RecordsWindow::refresh);
    connect(ui->exportButton, &QPushButton::clicked, this, &RecordsWindow::exportCsv);
    // The index is cast to Scope, so the box's entries must stand in the order of the enum.
    connect(ui->scopeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        ui->sinceEdit->setEnabled(Scope(index) == Scope::Since);
        refresh();
    });
    // editingFinished, not a signal for each key: a half-typed date or serial starts no read.
    connect(ui->sinceEdit, &QDateTimeEdit::editingFinished, this, &RecordsWindow::refresh);
    connect(ui->serialEdit, &QLineEdit::editingFinished, this, &RecordsWindow::refresh);
    connect(ui->failedBox, &QCheckBox::toggled, this, &RecordsWindow::refresh);

    applyTexts();
    refresh();
}

// A read under way ends within the place's deadlines.
RecordsWindow::~RecordsWindow() {
    // A QThread must not be destroyed while it runs.
    if (reader_)
        reader_->wait();
}

QCustomPlot* RecordsWindow::hourPlot() const { return ui->hourPlot; }
QCustomPlot* RecordsWindow::paretoPlot() const { return ui->paretoPlot; }

void RecordsWindow::setScope(Scope scope) { ui->scopeBox->setCurrentIndex(int(scope)); }

void RecordsWindow::applyTexts() {
    // The shift's start is worked out anew on each call, and refresh() calls this first, so the
    // entry follows the clock when a new shift begins with the window open.
    ui->scopeBox->setItemText(int(Scope::ThisShift),
                              tr("This shift, since %1").arg(shiftStart(now_()).toString(QStringLiteral("HH:mm"))));
    ui->serialEdit->setPlaceholderText(tr("all units"));
    const ChartTexts texts{tr("passed"),
                           tr("failed"),
                           tr("stopped"),
                           tr("units"),
                           tr("hour"),
                           tr("failed units"),
                           tr("cumulative share (%)")};
    labelHourChart(ui->hourPlot, hours_, texts);
    labelParetoChart(ui->paretoPlot, pareto_, texts);
}

bool RecordsWindow::readFilter(RecordFilter& filter) {
    filter = {};
    QDateTime since;
    switch (Scope(ui->scopeBox->currentIndex())) {
    case Scope::ThisShift: since = shiftStart(now_()); break;
    case Scope::Since: since = ui->sinceEdit->dateTime(); break;
    case Scope::AllUnits: break;
    }
    // For all units `since` is left invalid, and the filter keeps its default start.
    if (since.isValid()) {
        // The records' times are in UTC: on a clock one hour ahead, 06:00 is passed on as
        // 05:00:00.
        const std::string utc = since.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
        if (!parseRecordsDate(utc, filter.since)) {
            ui->messageLabel->setText(tr("%1 is no date the records can be listed from.").arg(text(utc)));
            return false;
        }
    }
    filter.serial = ui->serialEdit->text().toStdString();
    filter.failedOnly = ui->failedBox->isChecked();
    return true;
}

void RecordsWindow::refresh() {
    applyTexts();
    if (reader_) {
        // However many requests come during a read, one more read follows, with the controls as
        // they stand by then.
        again_ = true;
        return;
    }
    auto listing = std::make_shared<Listing>();
    // A refused filter empties the view, so old units are not taken for its result; readFilter()'s
    // message stays on show.
    if (!readFilter(listing->filter)) {
        records_.clear();
        hourCounts_.clear();
        stepCounts_.clear();
        showRecords();
        return;
    }
    ui->messageLabel->setText(tr("Reading the records of %1…").arg(text(maskedPlace(where_))));
    reading_ = listing;
    reader_.reset(QThread::create([where = where_, listing] {
        Listing& l = *listing;
        // The first query that fails stops the rest, so the error is that query's own, and
        // listed() shows none of the partial results.
        l.read = listRecords(where, l.filter, l.records, l.error) && unitsPerHour(where, l.filter, l.hours, l.error) &&
                 failuresByStep(where, l.filter, l.steps, l.error);
    }));
    // A read that waitForListing() took already has its end still queued.
    connect(
        reader_.get(), &QThread::finished, this,
        [this, generation = ++generation_] {
            // If read 3 was taken by waitForListing() and read 4 has begun, the late signal of
            // read 3 no longer matches. Without the test, listed() would block the window until
            // read 4 ended.
            if (generation == generation_)
                listed();
        },
        Qt::QueuedConnection);
    reader_->start();
}

void RecordsWindow::waitForListing() {
    // A loop, because listed() may itself start another read when one was asked for meanwhile.
    while (reader_) {
        reader_->wait();
        listed();
    }
}

void RecordsWindow::listed() {
    // The late signal of a read already taken ends here when no newer read has begun, as its
    // number still matches.
    if (!reader_)
        return;
    // finished() is emitted while the thread is still winding down; wait() lets it end before
    // reset() deletes it.
    reader_->wait();
    reader_.reset();
    Listing& l = *reading_;
    // The filter this list was read with, which the controls may no longer show.
    filter_ = l.filter;
    if (l.read) {
        records_ = std::move(l.records);
        hourCounts_ = std::move(l.hours);
        stepCounts_ = std::move(l.steps);
        ui->messageLabel->clear();
    } else {
        records_.clear();
        hourCounts_.clear();
        stepCounts_.clear();
        ui->messageLabel->setText(tr("The records cannot be read: %1").arg(text(l.error)));
    }
    reading_.reset();
    showRecords();
    // The flag is cleared before the call, so one request does not repeat itself. reader_ is
    // already empty, so refresh() starts a read at once.
    if (std::exchange(again_, false))
        refresh();
}

void RecordsWindow::showRecords() {
    int passed = 0, failed = 0, stopped = 0;
    QTableWidget* table = ui->unitsTable;
    table->setRowCount(int(records_.size()));
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const UnitRecord& r = records_[i];
        passed += r.result == "pass";
        failed += r.result == "fail";
        stopped += r.result == "stopped";
        const QString result = r.result == "pass" ? tr("PASS") : r.result == "fail" ? tr("FAIL") : tr("STOPPED");
        const QString cells[] = {localTime(r.started), text(r.port),  QString::number(r.unit), text(r.serial), result,
                                 text(r.failedStep),   text(r.reason)};
        for (int c = 0; c < int(std::size(cells)); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Column 4 is the result, by the order of `cells`.
            if (c == 4)
                item->setForeground(r.result == "pass"   ? QColor(0x1e, 0x7b, 0x34)
                                    : r.result == "fail" ? QColor(0xc0, 0x1c, 0x10)
                                                         : QColor(0x70, 0x70, 0x70));
            // The table owns the item and deletes the one it replaces.
            table->setItem(int(i), c, item);
        }
    }
    // Stopped units do not count towards the yield: 45 passed, 5 failed and 10 stopped give 90.0
    // %. With none passed or failed there is a dash instead of a division by zero.
    const int judged = passed + failed;
    ui->summaryLabel->setText(
        tr("%1 units: %2 passed, %3 failed, %4 stopped; yield %5")
            .arg(records_.size())
            .arg(passed)
            .arg(failed)
            .arg(stopped)
            .arg(judged ? QStringLiteral("%1 %").arg(100.0 * passed / judged, 0, 'f', 1) : QStringLiteral("–")));
    drawHours(ui->hourPlot, hours_, hourCounts_);
    drawPareto(ui->paretoPlot, pareto_, stepCounts_);
}

void RecordsWindow::exportCsv() {
    const QString path = askSavePath(this, tr("Export CSV"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // The export takes the units in records_, as last listed, without a new read; during a read
    // that is still the earlier list.
    std::string csv;
    for (const std::string& line : records::recordCsvLines(records_))
        csv += line + "\n";
    std::string error;
    if (WriteWholeFile(path.toStdString(), csv, error))
        ui->messageLabel->setText(tr("%1 units exported to %2").arg(records_.size()).arg(path));
    else
        ui->messageLabel->setText(tr("Nothing was exported: %1").arg(text(error)));
}

void RecordsWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The form's own texts come first, so that those set by applyTexts() have the last word.
        // showRecords() then rebuilds the result words and the summary from the units already
        // held, without a read.
        ui->retranslateUi(this);
        applyTexts();
        showRecords();
    }
    QWidget::changeEvent(event);
}

bool loadRecordsViewChinese(QTranslator& translator) {
    // This only loads the texts from the program's built-in resources; the caller must install the
    // translator for them to show.
    return translator.load(QStringLiteral(":/i18n/dravolt_records_view_zh_CN.qm"));
}

}  // namespace dravolt
