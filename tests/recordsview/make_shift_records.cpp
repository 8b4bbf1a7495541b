// make_shift_records FILE|URL: stores the test's shift of units (ShiftRecords.h)
// for the shift of the local time now, through the records' own sink, for the
// records view's screenshots.

#include "records/RecordSink.h"
#include "stationboard/records/ShiftStart.h"
#include "tests/recordsview/ShiftRecords.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_shift_records FILE|URL\n");
        return 2;
    }
    std::string error;
    auto sink = dravolt::openRecordSink(argv[1], error);
    if (!sink) {
        std::fprintf(stderr, "make_shift_records: %s\n", error.c_str());
        return 1;
    }
    for (const auto& record : shiftRecords(dravolt::shiftStart(QDateTime::currentDateTime()))) {
        if (!sink->store(record, error)) {
            std::fprintf(stderr, "make_shift_records: %s\n", error.c_str());
            return 1;
        }
    }
    sink->finish();
    return 0;
}
