#pragma once
// The records view: the station's units of this shift or of all time (the
// filters of `dravolt records`: since, serial, failed), the units per hour
// passed, failed and stopped, the failures by step as a Pareto chart, and the CSV
// export of the listed units. It reads the records place whenever the
// filters change or Refresh is pressed; it never writes there.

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

    // What the last refresh listed and the filter it used.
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
    void applyTexts();
    bool readFilter(RecordFilter& filter);
    void showRecords();

    std::unique_ptr<Ui::RecordsWindow> ui;
    std::string where_;
    Clock now_;
    RecordFilter filter_;
    std::vector<UnitRecord> records_;
    std::vector<HourCount> hourCounts_;
    std::vector<StepCount> stepCounts_;
    HourChart hours_;
    ParetoChart pareto_;
};

// The view's Chinese texts (compiled into the library) loaded into
// `translator`; false when they are missing.
bool loadRecordsViewChinese(QTranslator& translator);

}  // namespace dravolt
