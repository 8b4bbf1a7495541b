#pragma once
// Dravolt Station's window: the line's board. The recipe opened and shown
// with what was checked before the first unit; the ports chosen from the
// port list (or a network port typed); Start and Stop; one tile per port.
// The stations are the core's (StationLoop), the same as `dravolt station`
// runs: the window only shows them and answers their questions.

#include "core/station/Recipe.h"
#include "core/station/StationLoop.h"
#include "gui/PortField.h"
#include "stationboard/PortTile.h"
#include "stationboard/TileWatcher.h"
#include "ui_StationBoard.h"

#include <QPointer>
#include <QThreadPool>
#include <QTranslator>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dravolt {

class SuccessSound;
class RecordSink;
class RecordsWindow;

// The sound of a unit that failed, beside the updater's success sound.
inline constexpr char kFailSoundFile[] = "fail.wav";
// The board's Chinese texts, beside the program.
inline constexpr char kStationLanguageFile[] = "DravoltStation_zh_CN.qm";

class StationBoard final : public QWidget {
    Q_OBJECT
public:
    // The file dialog: title, start folder, pattern; an empty string when cancelled.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& title, const QString& startDir, const QString& pattern)>;

    explicit StationBoard(QWidget* parent = nullptr);
    ~StationBoard() override;

    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // The board's texts in Chinese from `languageFile` (a Qt translation);
    // false when it cannot be loaded, the board left in English.
    bool useChinese(const QString& languageFile);

    // Reads and checks the recipe, shows its text and the checks' result;
    // false when it is refused.
    bool openRecipe(const QString& path);
    // True while a run or a recovery is going on.
    bool running() const { return portsRunning_ > 0 || recoveries_ > 0; }
    std::vector<PortTile*> tiles() const;
    SuccessSound& passSound() { return *passSound_; }
    SuccessSound& failSound() { return *failSound_; }

    Ui::StationBoard ui;

signals:
    // Every port's station has ended after a Start, and the records are sent on.
    void runEnded();

public slots:
    void chooseRecipe();
    void addPort();
    void removePort();
    void start();
    void stop();
    // The records view of the place in the Records field: this shift's units,
    // the units per hour and the failures by step. Read again after each unit.
    void showRecords();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillPortList();
    void showPortKind();
    QStringList chosenPorts() const;
    // The checks before the first unit, shown; the recipe as read for the run in `recipe`.
    bool checked(station::Recipe& recipe, station::PortSetup& line);
    void showChecks(const QString& files, const QString& ports, bool good);
    void makeTiles(const QStringList& ports);
    void portEnded();
    void recoverAfterEnd(std::size_t port);
    void retranslate();
    void showRunning();
    void play(bool passed);

    FileChooser chooseFile_;
    std::unique_ptr<PortField> portField_;
    QString recipePath_;
    SuccessSound* passSound_ = nullptr;
    SuccessSound* failSound_ = nullptr;
    QTranslator translator_;
    QTranslator recordsTranslator_;
    // The records view while it is open, and the place it shows.
    QPointer<RecordsWindow> records_;
    std::string recordsPlace_;
    // Where the sounds play; it ends (waiting for a sound that plays) before
    // the sounds, the window's children, go.
    QThreadPool sounds_;

    // A run: its flag, its recipe and records, its watchers and tiles, its loop.
    std::atomic<bool> runFlag_{false};
    station::Recipe recipe_;
    class LogConsole;
    std::unique_ptr<LogConsole> log_;
    std::unique_ptr<Console> traffic_;
    std::unique_ptr<RecordSink> sink_;
    std::vector<std::unique_ptr<TileWatcher>> watchers_;
    std::vector<PortTile*> tiles_;
    std::unique_ptr<station::StationLoop> loop_;
    int portsRunning_ = 0;
    int recoveries_ = 0;
};

}  // namespace dravolt
