#pragma once
// The columns both places of the records share (records/RecordSink.h), in
// one order: the SQLite file and the PostgreSQL database bind and read a
// unit's fields through this one list, so the two can never differ in what
// they keep.
//
// Version 2 of the schema:
//   schema_version (version)                      one row: the schema's version
//   units (id, uuid, started ... program_version) one row per unit, unique by its uuid
//   steps (unit_id, position, name, result, seconds, reason)
//                                                 one row per step, position from 1 in the order run
// The SQLite file's units also have `waiting_for`: the shared database the
// record still waits to be sent to (postgresql://user@host:port/dbname as the
// URL named it, never a password), else NULL; `waiting_server`: what that
// server said it is (its system identifier and the database's name), NULL
// until it was reached; `set_aside`: why the database refused the record,
// NULL while it is still to be sent.
// Version 1 had no uuid: its units were unique by (host, port, started), and
// an upgrade gives each the identifier legacyUnitId makes of those three, on
// the station PC and in the shared database alike, so that a record of
// version 1 that waits is still known there as the same unit.

#include "core/station/UnitRecord.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dravolt::records {

// The schema this program writes; it opens files of this version and older,
// and refuses a newer one without touching it.
inline constexpr int kSchemaVersion = 2;

inline constexpr std::array kUnitColumns{"uuid",           "started",        "ended",         "host",
                                         "port",           "unit",           "serial",        "driver_id",
                                         "version_before", "version_after",  "firmware_name", "firmware_sha256",
                                         "param_name",     "param_sha256",   "result",        "failed_step",
                                         "reason",         "program_version"};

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

// The identifier a unit of schema version 1 is given: the first 128 bits of
// the SHA-256 of "host\nport\nstarted", written as a UUID is
// (8-4-4-4-12 hex digits). kLegacyUnitIdSql computes the same in PostgreSQL.
std::string legacyUnitId(const std::string& host, const std::string& port, const std::string& started);
inline constexpr const char* kLegacyUnitIdSql =
    "regexp_replace(left(encode(sha256(convert_to(host || E'\\n' || port || E'\\n' || started, 'UTF8')), 'hex'), "
    "32), '(.{8})(.{4})(.{4})(.{4})(.{12})', '\\1-\\2-\\3-\\4-\\5')";

}  // namespace dravolt::records
