// A unit's cycle on Dravolt Station's board against the same recipe under
// `dravolt station --once`, in one run, on the same simulated drive on the
// timed line at 115200 baud (a 30 KB flash, the parameters downloaded, read
// back and saved, the version checked): the window should cost nothing (aim:
// a ratio of at most 1.01). The board's cycle runs from its Start to the
// tile's verdict, the command's from its start to its end; each is the
// median of a few runs, taken in turns.
//
//   bench_board DRAVOLT DRAVOLT_SIM LOADER.hex

#include "bench/StationFiles.h"
#include "stationboard/StationBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>

namespace {

constexpr uint32_t kImageBytes = 30 * 1024;
constexpr int kRuns = 3;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One unit on the board: Start, the tile's PASS or FAIL, Stop; its seconds,
// or a negative number when the unit did not pass.
double boardCycle(const std::string& recipe, const std::string& port, const std::string& records) {
    dravolt::StationBoard board;
    board.openRecipe(QString::fromStdString(recipe));
    board.ui.ComNum->setEditText(QString::fromStdString(port));
    board.addPort();
    board.ui.Baud->setCurrentIndex(board.ui.Baud->findData(115200));
    board.ui.Records->setText(QString::fromStdString(records));
    QElapsedTimer clock;
    clock.start();
    board.start();
    if (board.tiles().empty())
        return -1;
    dravolt::PortTile* tile = board.tiles()[0];
    bool judged = false;
    QObject::connect(tile, &dravolt::PortTile::unitJudged, [&judged](bool) { judged = true; });
    while (!judged)
        QTest::qWait(1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const bool passed = tile->shows() == dravolt::PortTile::Shows::Pass;
    bool ended = false;
    QObject::connect(&board, &dravolt::StationBoard::runEnded, [&ended] { ended = true; });
    board.stop();
    while (!ended)
        QTest::qWait(1);
    return passed ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_board DRAVOLT DRAVOLT_SIM LOADER.hex\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* dravolt = argv[1];
    const bench::StationFiles files("bench_board", kImageBytes, argv[3]);
    const bench::Simulator sim = bench::startSimulator(argv[2], {"--wire"});
    int result = 0;
    if (!files.made || sim.device.empty()) {
        std::fprintf(stderr, "bench_board: no parameter file or the simulator gave no ready line\n");
        result = 1;
    } else {
        std::vector<double> board;
        std::vector<double> cli;
        for (int run = 0; run < kRuns && result == 0; ++run) {
            cli.push_back(bench::timedDravolt(dravolt, {"--port", sim.device, "--baud", "115200", "station",
                                                        files.recipe, "--once", "--records", files.records}));
            board.push_back(boardCycle(files.recipe, sim.device, files.records));
            if (cli.back() <= 0 || board.back() <= 0) {
                std::fprintf(stderr, "bench_board: a unit did not pass\n");
                result = 1;
            }
        }
        if (result == 0)
            std::printf("dravolt station %.2f s, the board %.2f s (medians of %d), ratio %.3f (aim <= 1.01)\n",
                        median(cli), median(board), kRuns, median(board) / median(cli));
    }
    if (sim.pid > 0) {
        ::kill(sim.pid, SIGTERM);
        ::waitpid(sim.pid, nullptr, 0);
    }
    return result;
}
