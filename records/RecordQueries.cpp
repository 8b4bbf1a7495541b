/*
 * Turns the units table into counts: a public function builds one grouped SELECT in the place's
 * dialect, has countRows run it on the SQLite file or the PostgreSQL database, and converts the
 * text rows to structs. Grouping and order come from the SQL, so rows are appended as they arrive.
 * Dialect and connection are both chosen by isDatabaseUrl, which keeps the placeholders in step
 * with the place that reads them.
 */
#include "records/RecordQueries.h"

#include "records/RecordSchema.h"
#include "records/SqliteRecords.h"
#ifdef DRAVOLT_RECORDS_POSTGRES
#include "records/PostgresRecords.h"
#endif

#include <cstdlib>

namespace dravolt {

namespace {

using Rows = std::vector<std::vector<records::Field>>;

// The rows of `sql` (over units, its filter's values as placeholders 1-3) in
// the place `where` names.
bool countRows(const std::string& where, const std::string& sql, const RecordFilter& filter, Rows& rows,
               std::string& error) {
    error.clear();
    const std::vector<records::Field> values = records::filterValues(filter);
    if (isDatabaseUrl(where)) {
#ifdef DRAVOLT_RECORDS_POSTGRES
        return records::queryPostgres(where, sql, values, rows, error);
#else
        error = maskedPlace(where) + ": this dravolt was built without PostgreSQL; name an SQLite records file instead";
        return false;
#endif
    }
    auto file = records::SqliteRecords::open(where, false, error);
    return file && file->query(sql, values, rows, error);
}

int count(const records::Field& field) { return field ? std::atoi(field->c_str()) : 0; }

// Both places spell these alike; only the filter's placeholders differ.
std::string hoursSql(const records::SqlDialect& dialect) {
    // The first 13 characters end at the hour: "2027-01-03T08:15:00Z" groups as "2027-01-03T08". A
    // CASE without ELSE gives NULL, which count() skips, so each column counts one result.
    return "SELECT substr(started, 1, 13), count(CASE WHEN result = 'pass' THEN 1 END), count(CASE WHEN result = "
           "'fail' THEN 1 END), count(CASE WHEN result = 'stopped' THEN 1 END) FROM units WHERE " +
           records::filterCondition(dialect) + " GROUP BY 1 ORDER BY 1";
}

std::string stepsSql(const records::SqlDialect& dialect) {
    // The filter's failed-only part lets stopped units through as well; the added result = 'fail'
    // keeps them out whatever the filter says.
    return "SELECT failed_step, count(*) FROM units WHERE " + records::filterCondition(dialect) +
           " AND result = 'fail' GROUP BY failed_step ORDER BY 2 DESC, 1";
}

const records::SqlDialect& dialectOf(const std::string& where) {
    return isDatabaseUrl(where) ? records::kPostgresDialect : records::kSqliteDialect;
}

}  // namespace

bool unitsPerHour(const std::string& where, const RecordFilter& filter, std::vector<HourCount>& hours,
                  std::string& error) {
    Rows rows;
    if (!countRows(where, hoursSql(dialectOf(where)), filter, rows, error))
        return false;
    // Rows are added to what `hours` already holds; a failed query returns earlier and leaves it
    // untouched.
    for (const auto& row : rows)
        hours.push_back({row[0].value_or("") + ":00Z", count(row[1]), count(row[2]), count(row[3])});
    return true;
}

bool failuresByStep(const std::string& where, const RecordFilter& filter, std::vector<StepCount>& steps,
                    std::string& error) {
    Rows rows;
    if (!countRows(where, stepsSql(dialectOf(where)), filter, rows, error))
        return false;
    for (const auto& row : rows)
        steps.push_back({row[0].value_or(""), count(row[1])});
    return true;
}

}  // namespace dravolt
