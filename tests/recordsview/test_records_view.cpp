// The records view against records stored through the real sink, in an
// SQLite file and in a throw-away PostgreSQL cluster: what each filter lists,
// the units per hour and the failures by step it draws, its CSV export
// (byte for byte what `dravolt records --format csv` prints), a place that
// cannot be read, and its Chinese texts. The test runs in UTC+8, its zone
// named as POSIX spells it (TZ=UTC-8, see CMakeLists.txt): the shift and the
// hours are local.

#include "records/RecordSink.h"
#include "stationboard/records/RecordsWindow.h"
#include "stationboard/records/ShiftStart.h"
#include "tests/records/PgCluster.h"
#include "tests/recordsview/ShiftRecords.h"
#include "tests/support/CliRun.h"
#include "tests/support/QuietProxy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <qcustomplot.h>

using dravolt::RecordsWindow;

namespace {

// 14:00 in UTC+8: the afternoon shift's start, 06:00 UTC.
const QDateTime kShiftStart(QDate(2026, 12, 30), QTime(14, 0));
// Four and a half hours into it.
const QDateTime kNow = kShiftStart.addSecs(4 * 3600 + 1800);

// Each window gets this function as its clock. With the time held at 18:30 local, "this shift"
// begins at 14:00 whenever the test is run, and the expected counts stay valid.
QDateTime now() { return kNow; }

// Keeps the order of the records, so comparing the text checks the order of a listing as well as
// its units. An empty listing gives an empty string.
QString unitsOf(const std::vector<dravolt::UnitRecord>& records) {
    QStringList units;
    for (const auto& r : records)
        units << QString::number(r.unit);
    return units.join(' ');
}

// QCustomPlot keeps bar data sorted by key, so the values read from left to right. A bar of height
// zero appears as "0", while an hour without a bar leaves the text one value shorter.
QString barValues(QCPBars* bars) {
    QStringList values;
    for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it)
        values << QString::number(it->value);
    return values.join(' ');
}

// Both ends are included: range(3, 39) names the 37 units of the shift.
QString range(int first, int last) {
    QStringList units;
    for (int u = first; u <= last; ++u)
        units << QString::number(u);
    return units.join(' ');
}

}  // namespace

// The tests share one set of stored records, filled once in initTestCase and then only listed.
// Each test builds its own window, so filters and messages do not pass from one test to the next.
// Exports go to files in dir_ and leave the stores alone.
class TestRecordsView : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString file_;
    // When it does not start, why() supplies the text with which the PostgreSQL tests are skipped.
    PgCluster cluster_;
    QString url_;  // empty: no cluster

    // Fills a place with the whole shift and stops at the first record refused. The sink's reason
    // goes to the test log, because the caller's QVERIFY sees only false.
    static bool store(const QString& where) {
        std::string error;
        auto sink = dravolt::openRecordSink(where.toStdString(), error);
        if (!sink) {
            qWarning("%s", error.c_str());
            return false;
        }
        for (const auto& record : shiftRecords(kShiftStart)) {
            std::string said;
            if (!sink->store(record, said)) {
                qWarning("%s", said.c_str());
                return false;
            }
        }
        sink->finish();
        return true;
    }

    // Lets one data table run against both stores: the rows name a kind, and the place behind it
    // is known only after initTestCase.
    QString place(const QString& kind) {
        if (kind == "postgres" && url_.isEmpty())
            QTest::qSkip(qPrintable(cluster_.why()), __FILE__, __LINE__);
        return kind == "postgres" ? url_ : file_;
    }

private slots:
    // QtTest runs this before the other tests and runs none of them if a check here fails. The
    // working folder has to change before the first store into the database, so that the file
    // those records pass through lands in the temporary folder.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // A database's records pass through the working folder's file.
        QVERIFY(QDir::setCurrent(dir_.path()));
        file_ = dir_.filePath("line2.sqlite");
        QVERIFY(store(file_));
        // A cluster that does not start is no failure: url_ stays empty and the SQLite rows still
        // run. One that starts but cannot be filled does fail the run.
        if (cluster_.start()) {
            url_ = cluster_.url();
            QVERIFY(store(url_));
        }
    }

    // Shifts start at 06:00, 14:00 and 22:00 local time, and the start itself already belongs to
    // the new shift. Times before 06:00 belong to the night shift of the day before, so 05:59 on 1
    // January 2027 gives 22:00 on 31 December 2026.
    void shiftStarts_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");
        const QDate day(2026, 12, 30);
        QTest::newRow("at six") << QDateTime(day, QTime(6, 0)) << QDateTime(day, QTime(6, 0));
        QTest::newRow("a second before two") << QDateTime(day, QTime(13, 59, 59)) << QDateTime(day, QTime(6, 0));
        QTest::newRow("at two") << QDateTime(day, QTime(14, 0)) << QDateTime(day, QTime(14, 0));
        QTest::newRow("late evening") << QDateTime(day, QTime(23, 30)) << QDateTime(day, QTime(22, 0));
        QTest::newRow("after midnight") << QDateTime(day, QTime(0, 10)) << QDateTime(day.addDays(-1), QTime(22, 0));
        QTest::newRow("before six, new year")
            << QDateTime(QDate(2027, 1, 1), QTime(5, 59)) << QDateTime(day.addDays(1), QTime(22, 0));
        // 05:59 UTC is 13:59 in the test's zone, hence the morning shift. Read as a local time it
        // would wrongly give 22:00 of the day before.
        QTest::newRow("given in UTC") << QDateTime(day, QTime(5, 59), Qt::UTC) << QDateTime(day, QTime(06, 0));
    }
    void shiftStarts() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        QCOMPARE(dravolt::shiftStart(now), start);
    }

    // What the window counts and draws, from each kind of place.
    void counts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("passedPerHour");
        QTest::addColumn<QString>("failedPerHour");
        QTest::addColumn<QString>("stoppedPerHour");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("failuresByStep");
        QTest::addColumn<QString>("cumulative");
        for (const char* kind : {"sqlite", "postgres"}) {
            // The stopped unit is in the total but not in the yield: 29 / (29 + 7) = 80.6 %. The
            // failures are 4 at motion, 2 at download and 1 at identity, so their running shares
            // are 4/7, 6/7 and 7/7. The third hour's stop is counted in none of the steps.
            QTest::addRow("%s, this shift", kind)
                << kind << int(RecordsWindow::Scope::ThisShift)
                << "37 units: 29 passed, 7 failed, 1 stopped; yield 80.6 %"
                << "5 6 6 6 6"
                << "1 2 1 2 1"
                << "0 0 1 0 0" << QStringList{"motion", "download", "identity"} << "4 2 1"
                << "57.1 85.7 100.0";
            // Two more units, one passed at 12:00 the day before and one failed at 13:30, put two
            // bars in front of the shift's five. The hours between them, in which no unit started,
            // get no bar. The yield becomes 30 / 38 = 78.9 %, and download rises to 3 failures of
            // 8.
            QTest::addRow("%s, all units", kind)
                << kind << int(RecordsWindow::Scope::AllUnits)
                << "39 units: 30 passed, 8 failed, 1 stopped; yield 78.9 %"
                << "1 0 5 6 6 6 6"
                << "0 1 1 2 1 2 1"
                << "0 0 0 0 1 0 0" << QStringList{"motion", "download", "identity"} << "4 3 1"
                << "50.0 87.5 100.0";
        }
    }
    void counts() {
        QFETCH(QString, kind);
        QFETCH(int, scope);
        QFETCH(QString, summary);
        QFETCH(QString, passedPerHour);
        QFETCH(QString, failedPerHour);
        QFETCH(QString, stoppedPerHour);
        QFETCH(QStringList, steps);
        QFETCH(QString, failuresByStep);
        QFETCH(QString, cumulative);
        RecordsWindow window(place(kind).toStdString(), nullptr, now);
        window.setScope(RecordsWindow::Scope(scope));
        // Listing runs in the background, so the labels and charts hold the result only after this
        // wait.
        window.waitForListing();
        auto* summaryLabel = window.findChild<QLabel*>("summaryLabel");
        QCOMPARE(summaryLabel->text(), summary);
        QCOMPARE(window.findChild<QLabel*>("messageLabel")->text(), QString());

        const dravolt::HourChart& hours = window.hourChart();
        QCOMPARE(barValues(hours.passed), passedPerHour);
        QCOMPARE(barValues(hours.failed), failedPerHour);
        QCOMPARE(barValues(hours.stopped), stoppedPerHour);
        // The last hour's bar stands in the middle of the local hour 18:00-19:00.
        QCOMPARE(hours.passed->data()->at(hours.passed->dataCount() - 1)->key,
                 double(kShiftStart.addSecs(4 * 3600 + 1800).toSecsSinceEpoch()));
        // Each hour has an entry in every series, even where its count is zero; the keys must
        // agree for the bars of one hour to stand together.
        QCOMPARE(hours.failed->data()->at(0)->key, hours.passed->data()->at(0)->key);
        // The hours are labelled on the user's clock: the shift's start reads 14:00.
        QVector<double> ticks;
        QVector<QString> labels;
        // Asks the ticker directly, so no plot has to be drawn first. Ticks and labels come back
        // as parallel lists, and the null pointer leaves out the sub-ticks.
        window.hourPlot()->xAxis->ticker()->generate(window.hourPlot()->xAxis->range(), QLocale::c(), 'g', 6, ticks,
                                                     nullptr, &labels);
        // Whole seconds are exact in a double, so searching for an equal value works here.
        const qsizetype start = ticks.indexOf(double(kShiftStart.toSecsSinceEpoch()));
        QVERIFY2(start >= 0, "a tick at the shift's start");
        // Only the end is compared, which leaves room for a date in front of the time.
        QVERIFY2(labels[start].endsWith("14:00"), qPrintable(labels[start]));

        const dravolt::ParetoChart& pareto = window.paretoChart();
        QCOMPARE(barValues(pareto.failures), failuresByStep);
        // The cast is unchecked: it relies on the window having given this axis a text ticker.
        auto ticker = window.paretoPlot()->xAxis->ticker().staticCast<QCPAxisTickerText>();
        // The ticks are a map sorted by position, so values() lists the steps from left to right,
        // the most frequent first.
        QCOMPARE(QStringList(ticker->ticks().values()), steps);
        QStringList shares;
        for (auto it = pareto.cumulative->data()->constBegin(); it != pareto.cumulative->data()->constEnd(); ++it)
            shares << QString::number(it->value, 'f', 1);
        QCOMPARE(shares.join(' '), cumulative);
    }

    // Which units each filter lists, oldest first: the filters of `dravolt
    // records`, from the window's controls.
    void filters_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QDateTime>("since");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("failedOnly");
        QTest::addColumn<QString>("units");
        const QDateTime none;
        for (const char* kind : {"sqlite", "postgres"}) {
            // The scope is the index in scopeBox: 0 this shift, 1 all units, 2 since a given time.
            // An invalid date leaves sinceEdit untouched.
            QTest::addRow("%s, this shift", kind) << kind << 0 << none << "" << false << range(3, 39);
            QTest::addRow("%s, all", kind) << kind << 1 << none << "" << false << range(1, 39);
            // The failed filter also keeps stopped units: 19 was stopped by the user, so the list
            // has eight units although only seven failed.
            QTest::addRow("%s, failed this shift", kind) << kind << 0 << none << "" << true << "8 13 16 19 23 27 32 37";
            QTest::addRow("%s, failed of all", kind) << kind << 1 << none << "" << true << "2 8 13 16 19 23 27 32 37";
            // A part of the serial is enough: SN001 matches SN0010 to SN0019.
            QTest::addRow("%s, serial part", kind) << kind << 1 << none << "SN001" << false << range(10, 19);
            QTest::addRow("%s, serial and failed", kind) << kind << 1 << none << "SN001" << true << "13 16 19";
            QTest::addRow("%s, serial of none", kind) << kind << 0 << none << "SN9" << false << "";
            // The shift's fourth hour, 17:00 local, started with unit 25.
            QTest::addRow("%s, since a local time", kind)
                << kind << 2 << kShiftStart.addSecs(3 * 3600) << "" << false << range(25, 39);
            // From 13:00 on, this takes in unit 2, which failed at 13:30, but not unit 1 of the
            // day before.
            QTest::addRow("%s, since before the shift", kind)
                << kind << 2 << kShiftStart.addSecs(-3600) << "" << true << "2 8 13 16 19 23 27 32 37";
        }
    }
    void filters() {
        QFETCH(QString, kind);
        QFETCH(int, scope);
        QFETCH(QDateTime, since);
        QFETCH(QString, serial);
        QFETCH(bool, failedOnly);
        QFETCH(QString, units);
        RecordsWindow window(place(kind).toStdString(), nullptr, now);
        // As a user sets them: each control lists again.
        window.findChild<QComboBox*>("scopeBox")->setCurrentIndex(scope);
        if (since.isValid()) {
            auto* edit = window.findChild<QDateTimeEdit*>("sinceEdit");
            // The time can be edited only once the scope asks for it, so scopeBox has to be set
            // first.
            QVERIFY(edit->isEnabled());
            edit->setDateTime(since);
            // Setting the time by program does not emit this signal, which Qt sends when the user
            // presses Return or leaves the field.
            emit edit->editingFinished();
        }
        auto* serialEdit = window.findChild<QLineEdit*>("serialEdit");
        serialEdit->setFocus();
        QTest::keyClicks(serialEdit, serial);
        QTest::keyClick(serialEdit, Qt::Key_Return);
        window.findChild<QCheckBox*>("failedBox")->setChecked(failedOnly);
        // The controls above may have asked for several listings; this wait lasts until the one
        // with the final filter is done.
        window.waitForListing();
        QCOMPARE(unitsOf(window.shownRecords()), units);
        auto* table = window.findChild<QTableWidget*>("unitsTable");
        QCOMPARE(table->rowCount(), int(window.shownRecords().size()));
        // Column 2 holds the unit number, and the first row must be the oldest record.
        if (table->rowCount() > 0)
            QCOMPARE(table->item(0, 2)->text(), QString::number(window.shownRecords().front().unit));
    }

    // The export is what the command line prints for the same filter, byte
    // for byte: every column, quoted where it must be.
    void exportMatchesCommandLine_data() {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("failedOnly");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("rows");
        // The command line is given UTC: 06:00 there is 14:00 local, the shift's start. Taken as
        // local time it would be eight hours earlier and let in unit 2, making 38 rows.
        QTest::newRow("this shift") << 0 << "" << false << QStringList{"--since", "2026-12-30T06:00"} << 37;
        // Eight failed units and the stopped one.
        QTest::newRow("all, failed") << 1 << "" << true << QStringList{"--failed"} << 9;
        QTest::newRow("serial") << 1 << "SN002" << false << QStringList{"--serial", "SN002"} << 10;
        QTest::newRow("none") << 1 << "no such" << false << QStringList{"--serial", "no such"} << 0;
    }
    void exportMatchesCommandLine() {
        QFETCH(int, scope);
        QFETCH(QString, serial);
        QFETCH(bool, failedOnly);
        QFETCH(QStringList, arguments);
        QFETCH(int, rows);
        RecordsWindow window(file_.toStdString(), nullptr, now);
        window.setScope(RecordsWindow::Scope(scope));
        window.findChild<QLineEdit*>("serialEdit")->setText(serial);
        window.findChild<QCheckBox*>("failedBox")->setChecked(failedOnly);
        // setText does not count as finished editing, so the typed serial takes effect only
        // through this call.
        window.refresh();
        window.waitForListing();
        const QString path = dir_.filePath(QString("export-%1.csv").arg(QTest::currentDataTag()).replace(' ', '-'));
        // Stands in for the file dialog, which would wait for a user.
        window.askSavePath = [&](QWidget*, const QString&, const QString&) { return path; };
        QTest::mouseClick(window.findChild<QPushButton*>("exportButton"), Qt::LeftButton);
        QFile exported(path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray bytes = exported.readAll();
        // One line for the header and one for each unit, so a filter that matches nothing still
        // exports the header.
        QCOMPARE(bytes.count('\n'), rows + 1);
        QCOMPARE(window.findChild<QLabel*>("messageLabel")->text(),
                 QString("%1 units exported to %2").arg(rows).arg(path));

        QProcess cli;
        startDravolt(cli, QStringList{"records", "--records", file_, "--format", "csv"} + arguments);
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(bytes, cli.readAllStandardOutput());
    }

    // A file that cannot be written: nothing is left there, and the window
    // says why; a cancelled dialog writes nothing.
    void exportRefused() {
        RecordsWindow window(file_.toStdString(), nullptr, now);
        window.waitForListing();
        const QString path = dir_.filePath("no-such-folder/units.csv");
        window.askSavePath = [&](QWidget*, const QString&, const QString&) { return path; };
        window.exportCsv();
        QVERIFY(!QFile::exists(path));
        const QString said = window.findChild<QLabel*>("messageLabel")->text();
        QVERIFY2(said.startsWith("Nothing was exported: ") && said.contains(path), qPrintable(said));
        // The cancelled export is judged by the folder's files, since there is no path to look
        // for.
        const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
        window.askSavePath = [](QWidget*, const QString&, const QString&) { return QString(); };
        window.exportCsv();
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), before);
    }

    // A place that cannot be read is named, nothing is listed, and nothing
    // is made there.
    void placeUnreadable() {
        const QString missing = dir_.filePath("other-line.sqlite");
        RecordsWindow window(missing.toStdString(), nullptr, now);
        window.waitForListing();
        const QString said = window.findChild<QLabel*>("messageLabel")->text();
        QVERIFY2(said.startsWith("The records cannot be read: ") && said.contains(missing), qPrintable(said));
        QVERIFY(window.shownRecords().empty());
        QCOMPARE(window.findChild<QTableWidget*>("unitsTable")->rowCount(), 0);
        QCOMPARE(window.hourChart().passed->dataCount(), 0);
        QCOMPARE(window.paretoChart().failures->dataCount(), 0);
        // SQLite by default creates a missing file when it opens one, so a mistyped place could
        // otherwise turn into an empty store.
        QVERIFY(!QFile::exists(missing));
    }

    // A database that takes the connection and never answers (a proxy gone
    // quiet at the start): the window stays with the user while it reads,
    // and once the read has ended at its deadline it reads again with the
    // filter typed in the meantime.
    void databaseOutOfReach() {
        if (url_.isEmpty())
            QSKIP(qPrintable(cluster_.why()));
        QuietProxy proxy(cluster_.port());
        QVERIFY(proxy.port() != 0);
        proxy.quietAt("postgres");  // the startup message names the user and the database
        // The one-second limit is the deadline that the final message reports as "within 1 s".
        const QString url = QString("postgresql://%1:%2@127.0.0.1:%3/postgres?connect_timeout=1")
                                .arg(cluster_.user(), cluster_.password())
                                .arg(proxy.port());
        // The constructor starts the first read and returns while it is still waiting for the
        // database.
        RecordsWindow window(url.toStdString(), nullptr, now);
        QVERIFY(window.isReading());
        auto* message = window.findChild<QLabel*>("messageLabel");
        QCOMPARE(message->text(), QString("Reading the records of %1…")
                                      .arg(QString::fromStdString(dravolt::maskedPlace(url.toStdString()))));
        QVERIFY(!message->text().contains(cluster_.password()));
        auto* serialEdit = window.findChild<QLineEdit*>("serialEdit");
        serialEdit->setFocus();
        QTest::keyClicks(serialEdit, "SN001");
        QTest::keyClick(serialEdit, Qt::Key_Return);
        QVERIFY(window.isReading());
        // The shown filter belongs to the last finished listing, so the new serial must not appear
        // in it yet.
        QCOMPARE(window.shownFilter().serial, std::string());
        // Covers both reads: the one under way without a serial and the one after it with SN001,
        // which fails the same way.
        window.waitForListing();
        QVERIFY(proxy.waitQuiet(0));
        QVERIFY(!window.isReading());
        QCOMPARE(window.shownFilter().serial, std::string("SN001"));
        QVERIFY2(message->text().startsWith("The records cannot be read: ") && message->text().contains("within 1 s"),
                 qPrintable(message->text()));
        QVERIFY(!message->text().contains(cluster_.password()));
        QVERIFY(window.shownRecords().empty());
    }

    // In Chinese: the form's texts and the window's own.
    void chinese() {
        RecordsWindow window(file_.toStdString(), nullptr, now);
        window.waitForListing();
        QTranslator chinese;
        QVERIFY(dravolt::loadRecordsViewChinese(chinese));
        QVERIFY(QCoreApplication::installTranslator(&chinese));
        // Installing a translator only posts the language change to the windows; this delivers it
        // at once, without an event loop.
        QCoreApplication::sendPostedEvents(&window, QEvent::LanguageChange);
        const QString title = window.windowTitle();
        const QString scope = window.findChild<QComboBox*>("scopeBox")->itemText(0);
        const QString summary = window.findChild<QLabel*>("summaryLabel")->text();
        // A failed QCOMPARE leaves the function immediately, so the texts are copied first and
        // compared only after the translator is out and the window is back in English.
        QCoreApplication::removeTranslator(&chinese);
        QCoreApplication::sendPostedEvents(&window, QEvent::LanguageChange);
        QCOMPARE(title, QString("工位记录"));
        QCOMPARE(scope, QString("本班，自 14:00 起"));
        QCOMPARE(summary, QString("37 件产品：通过 29，失败 7，停止 1；良率 80.6 %"));
        QCOMPARE(window.windowTitle(), QString("Station records"));
    }
};

QTEST_MAIN(TestRecordsView)
#include "test_records_view.moc"
