#pragma once
// The columns both places of the records share (records/RecordSink.h), in
// one order: the SQLite file and the PostgreSQL database bind and read a
// unit's fields through this one list, so the two can never differ in what
// they keep.
//
// Version 3 of the schema:
//   schema_version (version)                      one row: the schema's version
//   units (id, uuid, started ... bus_voltage)     one row per unit, unique by its uuid
//   steps (unit_id, position, name, result, seconds, reason)
//                                                 one row per step, position from 1 in the order run
//   unit_numbers (host, last)                     the SQLite file only: the last unit number each
//                                                 station PC took (takeUnitNumber)
// The SQLite file's units also have `waiting_for`: the shared database the
// record still waits to be sent to (postgresql://user@host:port/dbname as the
// URL named it, never a password), else NULL; `waiting_server`: what that
// server said it is (its system identifier and the database's name), NULL
// until it was reached; `set_aside`: why the database refused the record,
// NULL while it is still to be sent.
// Version 2 had none of the columns after program_version (each column's
// `added`) and no unit_numbers: its units were numbered from 1 at every run.
// Version 1 had no uuid either: its units were unique by (host, port, started), and
// an upgrade gives each the identifier legacyUnitId makes of those three, on
// the station PC and in the shared database alike, so that a record of
// version 1 that waits is still known there as the same unit.

#include "core/station/UnitRecord.h"
#include "records/RecordSink.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace dravolt::records {

// The schema this program writes; it opens files of this version and older,
// and refuses a newer one without touching it.
inline constexpr int kSchemaVersion = 3;

// A value as text, or NULL.
using Field = std::optional<std::string>;

// What a column holds; each dialect spells it its own way.
enum class ColumnType {
    Key,        // the table's own row number (units.id)
    Reference,  // a units.id elsewhere
    Integer,
    Wide,  // an integer beyond 32 bits
    Real,
    Text,
};

// A column whose values are numbers (JSON writes them bare).
constexpr bool isNumber(ColumnType type) { return type != ColumnType::Text; }

// What differs between the SQL of the places: type names, placeholders,
// the text search, and whether a table constraint can be dropped.
struct SqlDialect {
    std::array<const char*, 6> types;  // by ColumnType
    char placeholder;                  // '?' or '$', numbered from 1
    const char* contains;              // the function that finds a text in another: NAME(haystack, needle) > 0
    const char* legacyUnitId;          // legacyUnitId(host, port, started) as SQL
    bool dropsConstraints;             // ALTER TABLE ... DROP CONSTRAINT; else a table is made anew
};

// dravolt_legacy_id is the function SqliteRecords gives its connection.
inline constexpr SqlDialect kSqliteDialect{{"INTEGER PRIMARY KEY", "INTEGER", "INTEGER", "INTEGER", "REAL", "TEXT"},
                                           '?',
                                           "instr",
                                           "dravolt_legacy_id(host, port, started)",
                                           false};
inline constexpr SqlDialect kPostgresDialect{
    {"bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "bigint", "integer", "bigint", "double precision", "text"},
    '$',
    "strpos",
    "regexp_replace(left(encode(sha256(convert_to(host || E'\\n' || port || E'\\n' || started, 'UTF8')), 'hex'), "
    "32), '(.{8})(.{4})(.{4})(.{4})(.{12})', '\\1-\\2-\\3-\\4-\\5')",
    true};

// A column of units: its name and type, and how a record's field is read
// into it and back; `added`, the schema version that brought it (an older
// place gives NULL for it). A column is one row here: it cannot be kept
// without being read back, so the constructor takes both ways.
struct UnitColumn {
    constexpr UnitColumn(const char* columnName, ColumnType columnType, bool mayBeNull,
                         Field (*getter)(const UnitRecord&), void (*setter)(UnitRecord&, const Field&), int addedIn = 1)
        : name(columnName), type(columnType), nullable(mayBeNull), get(getter), set(setter), added(addedIn) {}
    const char* name;
    ColumnType type;
    bool nullable;
    Field (*get)(const UnitRecord&);
    void (*set)(UnitRecord&, const Field&);
    int added;
};

namespace column {
inline std::string text(const Field& field) { return field.value_or(std::string()); }
inline int number(const Field& field, int null) { return field ? std::atoi(field->c_str()) : null; }
// The shortest text that reads back as the same value (a double survives
// the trip through a text).
template <typename T> std::string numberText(T value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}
// A number or NULL: NULL for a text that is none.
template <typename T> std::optional<T> parsed(const Field& field) {
    T value{};
    if (!field || std::from_chars(field->data(), field->data() + field->size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}
}  // namespace column

// A text column read from and into `member`.
template <std::string UnitRecord::*member> constexpr UnitColumn textColumn(const char* name, int added = 1) {
    return {name,
            ColumnType::Text,
            false,
            [](const UnitRecord& r) { return Field(r.*member); },
            [](UnitRecord& r, const Field& f) { r.*member = column::text(f); },
            added};
}

// A text column of schema version `added` or later: NULL for an empty text
// (none given), as the rows of an older place have it.
template <std::string UnitRecord::*member> constexpr UnitColumn laterTextColumn(const char* name, int added) {
    return {name,
            ColumnType::Text,
            true,
            [](const UnitRecord& r) { return (r.*member).empty() ? Field() : Field(r.*member); },
            [](UnitRecord& r, const Field& f) { r.*member = column::text(f); },
            added};
}

// A number that may be missing (NULL), read from and into `member`.
template <typename T, std::optional<T> UnitRecord::*member>
constexpr UnitColumn measuredColumn(const char* name, int added) {
    constexpr ColumnType type = std::is_floating_point_v<T> ? ColumnType::Real
                                : sizeof(T) > 4             ? ColumnType::Wide
                                                            : ColumnType::Integer;
    return {name,
            type,
            true,
            [](const UnitRecord& r) { return r.*member ? Field(column::numberText(*(r.*member))) : Field(); },
            [](UnitRecord& r, const Field& f) { r.*member = column::parsed<T>(f); },
            added};
}

// The units columns in their order (after id); the record is bound and
// read in this order everywhere.
inline constexpr std::array kUnitColumns{
    textColumn<&UnitRecord::uuid>("uuid", 2),  // a unit of version 1 is given its legacyUnitId
    textColumn<&UnitRecord::started>("started"),
    textColumn<&UnitRecord::ended>("ended"),
    textColumn<&UnitRecord::host>("host"),
    textColumn<&UnitRecord::port>("port"),
    UnitColumn{"unit", ColumnType::Integer, false, [](const UnitRecord& r) { return Field(std::to_string(r.unit)); },
               [](UnitRecord& r, const Field& f) { r.unit = column::number(f, 0); }},
    textColumn<&UnitRecord::serial>("serial"),
    // NULL when word 93 was never read
    UnitColumn{"driver_id", ColumnType::Integer, true,
               [](const UnitRecord& r) { return r.driverId < 0 ? Field() : Field(std::to_string(r.driverId)); },
               [](UnitRecord& r, const Field& f) { r.driverId = column::number(f, -1); }},
    textColumn<&UnitRecord::versionBefore>("version_before"),
    textColumn<&UnitRecord::versionAfter>("version_after"),
    textColumn<&UnitRecord::firmwareName>("firmware_name"),
    textColumn<&UnitRecord::firmwareSha256>("firmware_sha256"),
    textColumn<&UnitRecord::paramName>("param_name"),
    textColumn<&UnitRecord::paramSha256>("param_sha256"),
    textColumn<&UnitRecord::result>("result"),
    textColumn<&UnitRecord::failedStep>("failed_step"),
    textColumn<&UnitRecord::reason>("reason"),
    textColumn<&UnitRecord::programVersion>("program_version"),
    laterTextColumn<&UnitRecord::operatorName>("operator", 3),
    laterTextColumn<&UnitRecord::recipeName>("recipe_name", 3),
    laterTextColumn<&UnitRecord::recipeSha256>("recipe_sha256", 3),
    measuredColumn<int, &UnitRecord::motionSpeed>("motion_speed", 3),
    measuredColumn<long long, &UnitRecord::pulseError>("pulse_error", 3),
    measuredColumn<double, &UnitRecord::busVoltage>("bus_voltage", 3),
};

static_assert(std::ranges::all_of(kUnitColumns, [](const UnitColumn& c) { return c.added <= 2 || c.nullable; }),
              "a column added to places that hold rows already is NULL in those rows");

// The columns the local file's units have beyond kUnitColumns, for its
// outbox (see above); NULL while a record waits for nothing.
inline constexpr std::array kOutboxColumns{"waiting_for", "waiting_server", "set_aside"};

// The steps columns, each NOT NULL; unit_id and position are the key.
struct StepColumn {
    const char* name;
    ColumnType type;
};
inline constexpr std::array kStepColumns{StepColumn{"unit_id", ColumnType::Reference},
                                         StepColumn{"position", ColumnType::Integer},
                                         StepColumn{"name", ColumnType::Text},
                                         StepColumn{"result", ColumnType::Text},
                                         StepColumn{"seconds", ColumnType::Real},
                                         StepColumn{"reason", ColumnType::Text}};

// The record's values in the order of kUnitColumns.
std::vector<Field> unitFields(const UnitRecord& record);
// The record from values in that order (as unitFields made them); the steps
// are left empty.
UnitRecord unitFromFields(const std::vector<Field>& fields);

// A step's values after unit_id, in the order of kStepColumns.
std::vector<Field> stepFields(const StepRecord& step, int position);
// The step from the values of name, result, seconds, reason.
StepRecord stepFromFields(const std::vector<Field>& fields);

// "a, b, c" of the units columns (without id).
std::string unitColumnList();
// The same of the steps columns.
std::string stepColumnList();
// "?1, ?2, ..." or "$1, $2, ...", numbered from `first`.
std::string placeholders(const SqlDialect& dialect, int first, std::size_t count);

// The statements that make the tables of this version in an empty place;
// `withOutbox`: the local file's units with kOutboxColumns.
std::vector<std::string> schemaStatements(const SqlDialect& dialect, bool withOutbox);
// The statements that bring a place of version `from` (1 or later) up to
// this version, a version's steps after the one before; from version 1 each
// unit is given its legacyUnitId; the local file (`withOutbox`) gets its
// unit_numbers, which start from the highest unit number each host's records hold.
std::vector<std::string> upgradeStatements(const SqlDialect& dialect, long long from, bool withOutbox);
// The units columns (and with `withOutbox` the outbox's) as a place of
// `version` holds them: a unit of version 1 gets its legacyUnitId, a column
// it did not have is NULL.
std::string unitSelectList(const SqlDialect& dialect, long long version, bool withOutbox);

// The SQL text of the filter of RecordFilter on units, with its three values
// as placeholders 1-3 (since, serial, failed only as "1" or "0").
std::string filterCondition(const SqlDialect& dialect);
// Those three values of `filter`.
std::vector<Field> filterValues(const RecordFilter& filter);

// The one-line text for a place of schema version `found` when this program
// knows only up to kSchemaVersion.
std::string newerSchemaText(const std::string& place, long long found);

// The identifier a unit of schema version 1 is given: the first 128 bits of
// the SHA-256 of "host\nport\nstarted", written as a UUID is
// (8-4-4-4-12 hex digits); each dialect's legacyUnitId computes the same.
std::string legacyUnitId(const std::string& host, const std::string& port, const std::string& started);

}  // namespace dravolt::records
