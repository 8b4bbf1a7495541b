#pragma once
// What the end-of-line station keeps of one unit: one row of the records
// database, written in one transaction when the unit ends. The station fills
// it (core/station), a RecordSink keeps it (records/: SQLite on the station
// PC, PostgreSQL for a whole line), `dravolt records` lists it.

#include <optional>
#include <string>
#include <vector>

namespace dravolt {

// One step of a unit's run, in the order the steps ran.
struct StepRecord {
    std::string name;    // "flash", "identity", "download", "verify", "eeprom", "motion"
    std::string result;  // "pass", "fail", "skipped", "stopped"
    double seconds = 0;
    std::string reason;  // why it failed or was stopped; for a pass, a note of what it verified when that is
                         // less than its name says (eeprom: kEepromVerified); empty otherwise
};

struct UnitRecord {
    // The unit's identifier, unique on every PC and line: a random UUID
    // (version 4) made when the unit starts. A record sent twice is known by
    // it; two stations whose host, port and start time agree are not the
    // same unit.
    std::string uuid;
    std::string started;  // UTC, ISO 8601 with milliseconds: "2026-12-31T02:15:07.123Z"
    std::string ended;
    std::string host;           // the station PC's name
    std::string port;           // as given to --port
    int unit = 0;               // the station PC's number of the unit: one count for all its ports and runs
    std::string serial;         // typed or scanned with --ask-serial; empty otherwise
    int driverId = -1;          // word 93; -1 when never read
    std::string versionBefore;  // word 94 as the status bar shows it ("1.04"); empty when never read
    std::string versionAfter;
    std::string firmwareName;    // the file's name without its folder; empty without a flash step
    std::string firmwareSha256;  // lower-case hex of the file's bytes
    std::string paramName;
    std::string paramSha256;
    std::vector<StepRecord> steps;
    std::string result;      // "pass", "fail" or "stopped"
    std::string failedStep;  // the step a "fail" or "stopped" ended in
    std::string reason;      // its reason, one line
    std::string programVersion;
    std::string operatorName;  // as the operator gave it; empty when none was
    std::string recipeName;    // the recipe file's name without its folder
    std::string recipeSha256;  // lower-case hex of the recipe file's bytes
    // What the motion step's last reading during the jog gave: the speed
    // (word 10, RPM), the external pulses less the command pulses, the bus
    // voltage (V). None without a jog, or when no reading came during it.
    std::optional<int> motionSpeed;
    std::optional<long long> pulseError;
    std::optional<double> busVoltage;
};

// Keeps records. store() writes one record whole or not at all and returns
// false with a one-line text in `message` when it could not; once it returns
// true the record is committed on the station PC. A sink that sends records
// on to a shared database does so on a thread of its own, so that no port
// waits for a server, and says what became of them through its report.
// finish() waits for what is being sent (each call to a server within its
// deadline; a stop request ends the wait at once) and says what still waits.
// takeUnitNumber() gives the next unit number of the station PC `host`:
// one higher than any it gave or any of its records holds, never the same
// twice, also to ports or processes that ask at once; false with one line
// in `message` when it cannot.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual bool store(const UnitRecord& record, std::string& message) = 0;
    virtual bool takeUnitNumber(const std::string& host, int& number, std::string& message) = 0;
    virtual void finish() {}
};

}  // namespace dravolt
