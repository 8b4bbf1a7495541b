#pragma once
// The records of the end-of-line station: where they are kept (an SQLite file
// on the station PC, or a PostgreSQL database a whole line shares) and how
// they are read back for `dravolt records`.
//
// A place is named by one text: a `postgresql://` (or `postgres://`) URL,
// libpq's connection URI, or a libpq connection string ("host=... dbname=..."),
// or else the path of an SQLite file (UTF-8). Both
// hold the same tables (records/RecordSchema.h): one row per unit in
// `units`, one row per step in `steps`, and the schema's version in
// `schema_version`.

#include "core/station/UnitRecord.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dravolt {

// The records file in the working folder when none is named; also the file
// every record for a shared database is committed in first, and waits in
// until the database has it.
inline constexpr const char* kDefaultRecordsFile = "dravolt-records.sqlite";

// What a sink that sends records on is given: where its lines go (said from
// its own thread, whole lines) and the run's flag, whose fall (a stop
// request) ends every wait for a server at once.
struct SinkContext {
    std::function<void(const std::string&)> report;
    const std::atomic<bool>* running = nullptr;
};

// Opens the place `where` names for storing, its tables made (or brought up
// from an older version) when missing. Null with one line in `error` when it
// cannot be used (a file that is not a records file, one written by a newer
// program, a malformed URL, a program built without PostgreSQL). A shared
// database's records are committed in the local file first
// (kDefaultRecordsFile) and sent from there; one out of reach is no failure:
// they wait there until it is back.
// The sink's store() is thread-safe: the stations of several ports store
// through one sink without a lock of their own.
std::unique_ptr<RecordSink> openRecordSink(const std::string& where, std::string& error, SinkContext context = {});

// Which records to list.
struct RecordFilter {
    std::string since;        // started at or after this UTC time (normalized by parseRecordsDate); empty: all
    std::string serial;       // the serial number contains this text; empty: all
    bool failedOnly = false;  // only the units that did not pass (failed or stopped)
};

// The records of `where` that pass `filter`, oldest first, into `records`;
// false with one line in `error`. Nothing is created or changed: a missing
// file is an error.
bool listRecords(const std::string& where, const RecordFilter& filter, std::vector<UnitRecord>& records,
                 std::string& error);

// A record of the local file that is not yet in its shared database.
struct WaitingRecord {
    UnitRecord record;
    std::string place;     // the database it waits for (no password)
    std::string setAside;  // why that database refused it; empty: it waits to be sent
};

// The records of the SQLite file `file` that wait to be sent or were set
// aside, oldest first; false with one line in `error`.
bool listWaiting(const std::string& file, std::vector<WaitingRecord>& records, std::string& error);

// Reads a date ("2026-12-31") or a UTC date-time ("2026-12-31T02:15",
// "2026-12-31T02:15:07", "2026-12-31T02:15:07.123", each with or without a
// trailing "Z") into the form the records' times are compared in; false when
// it is no such date (a month 13, a 30 February).
bool parseRecordsDate(const std::string& text, std::string& normalized);

// True when `where` names a PostgreSQL database rather than a file: a URL,
// or a connection string (it starts with "keyword=").
bool isDatabaseUrl(const std::string& where);

// `where` as it may be shown: its password (user:PASSWORD@, a password=...
// parameter or keyword, and the password as libpq reads it wherever it
// appears) replaced by "***".
std::string maskedPlace(const std::string& where);
// `text` (a message of libpq or the server) with the password of `where`
// masked in every form: the place itself, the password as written and as
// libpq reads it.
std::string maskedPlaceText(const std::string& where, const std::string& text);

}  // namespace dravolt
