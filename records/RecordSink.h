#pragma once
// The records of the end-of-line station: where they are kept (an SQLite file
// on the station PC, or a PostgreSQL database a whole line shares) and how
// they are read back for `dravolt records`.
//
// A place is named by one text: a `postgresql://` (or `postgres://`) URL,
// libpq's connection URI, or else the path of an SQLite file (UTF-8). Both
// hold the same tables (records/RecordSchema.h): one row per unit in
// `units`, one row per step in `steps`, and the schema's version in
// `schema_version`.

#include "core/station/UnitRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace dravolt {

// The records file in the working folder when none is named; also the file
// in which a record waits while the shared database is out of reach.
inline constexpr const char* kDefaultRecordsFile = "dravolt-records.sqlite";

// Opens the place `where` names for storing, its tables made when missing.
// Null with one line in `error` when it cannot be used (a file that is not a
// records file, one written by a newer program, a malformed URL, a program
// built without PostgreSQL). A shared database out of reach is no failure:
// its sink keeps the records in the local file until the database is back.
std::unique_ptr<RecordSink> openRecordSink(const std::string& where, std::string& error);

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

// Reads a date ("2026-12-31") or a UTC date-time ("2026-12-31T02:15",
// "2026-12-31T02:15:07", "2026-12-31T02:15:07.123", each with or without a
// trailing "Z") into the form the records' times are compared in; false when
// it is no such date (a month 13, a 30 February).
bool parseRecordsDate(const std::string& text, std::string& normalized);

// True when `where` names a PostgreSQL database rather than a file.
bool isDatabaseUrl(const std::string& where);

// `where` as it may be shown: the password of a URL (user:PASSWORD@ or a
// password=... parameter) replaced by "***".
std::string maskedPlace(const std::string& where);

}  // namespace dravolt
