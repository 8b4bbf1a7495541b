#pragma once
// The columns both places of the records share (records/RecordSink.h), in
// one order: the SQLite file and the PostgreSQL database bind and read a
// unit's fields through this one list, so the two can never differ in what
// they keep.
//
// Version 1 of the schema:
//   schema_version (version)                      one row: the schema's version
//   units (id, started ... program_version)       one row per unit, unique by (host, port, started)
//   steps (unit_id, position, name, result, seconds, reason)
//                                                 one row per step, position from 1 in the order run
// The SQLite file's units also have `waiting_for`: the shared database
// (postgresql://user@host:port/dbname, never a password) the record still
// waits to be sent to, else NULL.

#include "core/station/UnitRecord.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dravolt::records {

// The schema this program writes; it opens files of this version and older,
// and refuses a newer one without touching it.
inline constexpr int kSchemaVersion = 1;

inline constexpr std::array
    kUnitColumns{"started",         "ended",          "host",           "port",          "unit",
                 "serial",          "driver_id",      "version_before", "version_after", "firmware_name",
                 "firmware_sha256", "param_name",     "param_sha256",   "result",        "failed_step",
                 "reason",          "program_version"};

inline constexpr std::array kStepColumns{"unit_id", "position", "name", "result", "seconds", "reason"};

// A value as text, or NULL.
using Field = std::optional<std::string>;

// The record's values in the order of kUnitColumns (driver_id NULL when it
// was never read).
std::vector<Field> unitFields(const UnitRecord& record);
// The record from values in that order (as unitFields made them); the steps
// are left empty.
UnitRecord unitFromFields(const std::vector<Field>& fields);

// A step's values after unit_id, in the order of kStepColumns.
std::vector<Field> stepFields(const StepRecord& step, int position);
// The step from the values of name, result, seconds, reason.
StepRecord stepFromFields(const std::vector<Field>& fields);

// "a, b, c" of the columns; with `placeholder` "?" or "$": "?1, ?2, ..." or
// "$1, $2, ...", numbered from `first`.
template <std::size_t N> std::string columnList(const std::array<const char*, N>& columns) {
    std::string list;
    for (const char* column : columns)
        list += (list.empty() ? "" : ", ") + std::string(column);
    return list;
}
std::string placeholders(char placeholder, int first, std::size_t count);

// The SQL text of the filter of RecordFilter on units, with its three values
// as placeholders 1-3 (since, serial, failed only as "1" or "0"): for
// SQLite (`postgres` false) or PostgreSQL.
std::string filterCondition(bool postgres);

// The one-line text for a place of schema version `found` when this program
// knows only up to kSchemaVersion.
std::string newerSchemaText(const std::string& place, long long found);

}  // namespace dravolt::records
