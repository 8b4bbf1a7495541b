/*
 * Builds the SQL that creates, upgrades, reads and filters the records' tables, and converts
 * records to and from the texts bound to it. Nearly all of it is generated by walking kUnitColumns
 * and kStepColumns with a SqlDialect, so definitions, column lists and bound values agree by
 * position. Nothing is executed here: callers get statements as text and must run each list in its
 * order, since later statements rely on the tables and columns that earlier ones made.
 */
#include "records/RecordSchema.h"

#include "platform/crypto/Sha256.h"

#include <string_view>

namespace dravolt::records {

namespace {

// The enum's value is the index, so ColumnType and each dialect's `types` must keep the same
// order: Text is 5 and picks the sixth name.
const char* typeName(const SqlDialect& dialect, ColumnType type) { return dialect.types[static_cast<int>(type)]; }

// Each of `names` (outbox columns: nullable texts), ", name TYPE" each.
template <std::size_t N>
std::string outboxDefinitions(const SqlDialect& dialect, const std::array<const char*, N>& names) {
    std::string list;
    for (const char* name : names)
        list += ", " + std::string(name) + " " + typeName(dialect, ColumnType::Text);
    return list;
}

// The units table of this version, under `name` (another while a place of
// an older version is brought up).
std::string unitsTable(const SqlDialect& dialect, const std::string& name, bool withOutbox) {
    std::string sql = "CREATE TABLE " + name + " (id " + typeName(dialect, ColumnType::Key);
    for (const UnitColumn& c : kUnitColumns) {
        sql += ", " + std::string(c.name) + " " + typeName(dialect, c.type) + (c.nullable ? "" : " NOT NULL");
        if (std::string_view(c.name) == "uuid")
            sql += " UNIQUE";
    }
    if (withOutbox)
        sql += outboxDefinitions(dialect, kOutboxColumns);
    return sql + ")";
}

// Each column ends in ", ", which the PRIMARY KEY clause then follows. That key allows a unit only
// one step at each position.
std::string stepsTable(const SqlDialect& dialect) {
    std::string sql = "CREATE TABLE steps (";
    for (const StepColumn& c : kStepColumns)
        sql += std::string(c.name) + " " + typeName(dialect, c.type) + " NOT NULL" +
               (c.type == ColumnType::Reference ? " REFERENCES units (id)" : "") + ", ";
    return sql + "PRIMARY KEY (unit_id, position))";
}

const char* kStartedIndex = "CREATE INDEX units_started ON units (started)";

// The last unit number each station PC took (the local file only); an
// upgraded file goes on after the highest its records hold.
std::vector<std::string> unitNumbersTable(const SqlDialect& dialect) {
    // Two statements: the first makes the table, the second fills it from units. An upgrade runs
    // both, while a new place takes only the first.
    return {"CREATE TABLE unit_numbers (host " + std::string(typeName(dialect, ColumnType::Text)) +
                " PRIMARY KEY, last " + typeName(dialect, ColumnType::Integer) + " NOT NULL)",
            "INSERT INTO unit_numbers SELECT host, max(unit) FROM units GROUP BY host"};
}

// "a, b, c" of the units columns a place of `version` has.
std::string columnsOf(long long version) {
    std::string list;
    for (const UnitColumn& c : kUnitColumns)
        if (c.added <= version)
            list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
}

}  // namespace

std::vector<Field> unitFields(const UnitRecord& record) {
    std::vector<Field> fields;
    for (const UnitColumn& c : kUnitColumns)
        fields.push_back(c.get(record));
    return fields;
}

UnitRecord unitFromFields(const std::vector<Field>& fields) {
    UnitRecord record;
    // Stops at the shorter of the two lists, so fields that were not supplied keep the defaults of
    // UnitRecord.
    for (std::size_t i = 0; i < kUnitColumns.size() && i < fields.size(); ++i)
        kUnitColumns[i].set(record, fields[i]);
    return record;
}

std::vector<Field> stepFields(const StepRecord& step, int position) {
    return {std::to_string(position), step.name, step.result, column::numberText(step.seconds), step.reason};
}

// Needs at least four values. They start at the name, whereas stepFields starts at the position,
// so its output cannot be passed in unchanged.
StepRecord stepFromFields(const std::vector<Field>& f) {
    StepRecord step;
    step.name = column::text(f[0]);
    step.result = column::text(f[1]);
    const std::string seconds = column::text(f[2]);
    // A text that is no number leaves `seconds` at its default, because from_chars does not write
    // on an invalid argument.
    std::from_chars(seconds.data(), seconds.data() + seconds.size(), step.seconds);
    step.reason = column::text(f[3]);
    return step;
}

std::string unitColumnList() {
    std::string list;
    for (const UnitColumn& c : kUnitColumns)
        list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
}

std::string stepColumnList() {
    std::string list;
    for (const StepColumn& c : kStepColumns)
        list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
}

std::string placeholders(const SqlDialect& dialect, int first, std::size_t count) {
    std::string list;
    // Numbering runs on from `first`, so a list can follow placeholders already used: first 3 and
    // count 2 give "$3, $4".
    for (std::size_t i = 0; i < count; ++i)
        list += (list.empty() ? "" : ", ") + std::string(1, dialect.placeholder) +
                std::to_string(first + static_cast<int>(i));
    return list;
}

// The units table comes before steps, which references it, and before the index on its `started`
// column.
std::vector<std::string> schemaStatements(const SqlDialect& dialect, bool withOutbox) {
    std::vector<std::string> statements{"CREATE TABLE schema_version (version " +
                                            std::string(typeName(dialect, ColumnType::Integer)) + " NOT NULL)",
                                        "INSERT INTO schema_version VALUES (" + std::to_string(kSchemaVersion) + ")",
                                        unitsTable(dialect, "units", withOutbox), stepsTable(dialect), kStartedIndex};
    if (withOutbox)
        statements.push_back(unitNumbersTable(dialect).front());
    return statements;
}

std::vector<std::string> upgradeStatements(const SqlDialect& dialect, long long from, bool withOutbox) {
    std::vector<std::string> steps;
    bool madeAnew = false;  // the units table made as this version has it
    if (from < 2) {
        // Version 1's units were unique by (host, port, started) and had no uuid.
        if (dialect.dropsConstraints) {
            // The column is added without NOT NULL because the existing rows have no value yet;
            // the constraints follow once every row has its identifier. The dropped constraint
            // bears the name PostgreSQL itself gives to UNIQUE (host, port, started) on units.
            steps = {"ALTER TABLE units ADD COLUMN uuid " + std::string(typeName(dialect, ColumnType::Text)),
                     std::string("UPDATE units SET uuid = ") + dialect.legacyUnitId,
                     "ALTER TABLE units ALTER COLUMN uuid SET NOT NULL",
                     "ALTER TABLE units ADD CONSTRAINT units_uuid_key UNIQUE (uuid)",
                     "ALTER TABLE units DROP CONSTRAINT units_host_port_started_key"};
        } else {
            // A table constraint that cannot be dropped: the table is made
            // anew, each unit keeping its id (its steps name it) and given
            // its identifier. Version 1's outbox had waiting_for only.
            const std::string columns = columnsOf(1) + (withOutbox ? ", waiting_for" : "");
            // Columns are named on both sides of the copy, since uuid stands elsewhere in the new
            // table and the later columns are left NULL. The old table must go before the rename
            // frees its name for the new one, and its index goes with it, so the index is made
            // again.
            steps = {unitsTable(dialect, "units_new", withOutbox),
                     "INSERT INTO units_new (id, uuid, " + columns + ") SELECT id, " + dialect.legacyUnitId + ", " +
                         columns + " FROM units",
                     "DROP TABLE units", "ALTER TABLE units_new RENAME TO units", kStartedIndex};
            madeAnew = true;
        }
    }
    if (from < 3) {
        // A table made anew already has these columns, and adding them twice would fail. A
        // PostgreSQL place of version 1 was altered in place and still gets them here.
        for (const UnitColumn& c : kUnitColumns)
            if (c.added == 3 && !madeAnew)
                steps.push_back("ALTER TABLE units ADD COLUMN " + std::string(c.name) + " " +
                                typeName(dialect, c.type));
        // Runs after the units were brought up, so the numbers are taken from the final table: a
        // host with units 1, 2 and 7 gets last = 7.
        if (withOutbox)
            for (std::string& sql : unitNumbersTable(dialect))
                steps.push_back(std::move(sql));
    }
    // Comes last, after the changes it vouches for. For a place already at this version it is the
    // only statement.
    steps.push_back("UPDATE schema_version SET version = " + std::to_string(kSchemaVersion));
    return steps;
}

std::string unitSelectList(const SqlDialect& dialect, long long version, bool withOutbox) {
    std::string list;
    for (const UnitColumn& c : kUnitColumns) {
        const std::string name = c.name;
        // The list keeps the order of kUnitColumns whatever the version, so unitFromFields can
        // read the row. For version 1 it begins with the dialect's legacyUnitId expression, and
        // the columns of version 3 are NULL.
        list += (list.empty() ? "" : ", ") + (c.added <= version ? name
                                              : name == "uuid"   ? std::string(dialect.legacyUnitId)
                                                                 : "NULL");
    }
    // The outbox's three values always follow the units columns; version 1 had only waiting_for,
    // so the other two are NULL.
    if (withOutbox)
        list += std::string(", waiting_for, ") + (version >= 2 ? "waiting_server, set_aside" : "NULL, NULL");
    return list;
}

std::string filterCondition(const SqlDialect& dialect) {
    // Numbered placeholders can be used twice while the value is bound once, so three values serve
    // all the conditions. An empty since or serial, or "0" for failed, makes its group true for
    // every row. The outer parentheses let callers append " AND ...".
    const std::string p(1, dialect.placeholder);
    const std::string since = p + "1", serial = p + "2", failed = p + "3";
    return "(" + since + " = '' OR started >= " + since + ") AND (" + serial + " = '' OR " + dialect.contains +
           "(serial, " + serial + ") > 0) AND (" + failed + " = '0' OR result <> 'pass')";
}

// The order must match the placeholders 1 to 3 in filterCondition.
std::vector<Field> filterValues(const RecordFilter& filter) {
    return {filter.since, filter.serial, filter.failedOnly ? "1" : "0"};
}

std::string newerSchemaText(const std::string& place, long long found) {
    return place + " holds records of a newer dravolt (schema version " + std::to_string(found) +
           ", this one knows up to " + std::to_string(kSchemaVersion) + "): it is left as it is";
}

std::string legacyUnitId(const std::string& host, const std::string& port, const std::string& started) {
    std::string digest;
    // The line breaks keep the parts apart: without them "ab" with "c" and "a" with "bc" would
    // hash alike. A failed hash gives an empty text, which callers must not take for an
    // identifier.
    if (!Sha256OfBytes(host + "\n" + port + "\n" + started, digest))
        return {};
    // Takes hex digits 0 to 31 in groups of 8, 4, 4, 4 and 12. The cuts must stay the same as in
    // the PostgreSQL expression, or one unit would get two identifiers.
    return digest.substr(0, 8) + "-" + digest.substr(8, 4) + "-" + digest.substr(12, 4) + "-" + digest.substr(16, 4) +
           "-" + digest.substr(20, 12);
}

}  // namespace dravolt::records
