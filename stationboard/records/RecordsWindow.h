#pragma once
// The records view: the station's units of this shift or of all time (the
// filters of `dravolt records`: since, serial, failed), the units per hour
// passed, failed and stopped, the failures by step as a Pareto chart, and the CSV
// export of the listed units. It reads the records place whenever the
// filters change or Refresh is pressed, on a thread of its own, so that a
// database out of reach (each call within its deadline) never holds up the
// window; it never writes there.

#include "core/station/UnitRecord.h"
#include "gui/SavePathDialog.h"
#include "records/RecordSink.h"
#include "stationboard/records/RecordsCharts.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCustomPlot;
class QThread;
class QTranslator;

namespace Ui {
class RecordsWindow;
}

namespace dravolt {

class RecordsWindow : public QWidget {
    Q_OBJECT
public:
    // Which units are listed, as the scope box offers them.
    enum class Scope { ThisShift, AllUnits, Since };
    using Clock = std::function<QDateTime()>;

    // `where`: an SQLite file or a PostgreSQL URL, as `dravolt records
    // --records` takes it. `now` tells the time this shift is counted from.
    explicit RecordsWindow(std::string where, QWidget* parent = nullptr, Clock now = &QDateTime::currentDateTime);
    ~RecordsWindow() override;

    // Where "Export CSV" saves; the save dialog until a test hands in its own.
    AskSavePath askSavePath = askSavePathWithDialog;

    // True while the records are being read.
    bool isReading() const { return reader_ != nullptr; }
    // Waits until the records asked for last are shown (each read ends
    // within the place's deadlines).
    void waitForListing();

    // What the last listing shows and the filter it used.
    const std::vector<UnitRecord>& shownRecords() const { return records_; }
    const RecordFilter& shownFilter() const { return filter_; }
    const HourChart& hourChart() const { return hours_; }
    const ParetoChart& paretoChart() const { return pareto_; }
    QCustomPlot* hourPlot() const;
    QCustomPlot* paretoPlot() const;

    void setScope(Scope scope);

public slots:
    void refresh();
    void exportCsv();

protected:
    void changeEvent(QEvent* event) override;

private:
    // What a read gives: the listed units and their counts, or why not.
    struct Listing {
        RecordFilter filter;
        std::vector<UnitRecord> records;
        std::vector<HourCount> hours;
        std::vector<StepCount> steps;
        std::string error;
        bool read = false;
    };

    void applyTexts();
    bool readFilter(RecordFilter& filter);
    void listed();
    void showRecords();

    std::unique_ptr<Ui::RecordsWindow> ui;
    std::string where_;
    Clock now_;
    RecordFilter filter_;
    std::vector<UnitRecord> records_;
    std::vector<HourCount> hourCounts_;
    std::vector<StepCount> stepCounts_;
    // The read under way, its result, and whether the filter changed since
    // it started.
    std::unique_ptr<QThread> reader_;
    std::shared_ptr<Listing> reading_;
    bool again_ = false;
    int generation_ = 0;  // which read a thread's end belongs to
    HourChart hours_;
    ParetoChart pareto_;
};

// The view's Chinese texts (compiled into the library) loaded into
// `translator`; false when they are missing.
bool loadRecordsViewChinese(QTranslator& translator);

}  // namespace dravolt
