/*
 * Writes unit records and their steps to PostgreSQL for the outbox, and reads them back for
 * queries and lists. On the sending side reach() connects and prepares the tables in a transaction
 * of its own, and send() then writes each record in another; send() relies on reach() having
 * connected. On the reading side readPostgres() opens a connection for one call and hands it to
 * the given function inside a read-only transaction. Both sides check the schema through
 * prepareSchema(), which leaves it to its caller to commit or roll back.
 */
#include "records/PostgresRecords.h"

#include "records/PgConnection.h"
#include "records/RecordSchema.h"

#include <unordered_map>

namespace dravolt::records {

namespace {

// The key of the lock under which a station makes or brings up the tables:
// two station PCs starting on a new database at once would otherwise both try.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(4473540183295060)";

// In a transaction: the schema's version into `version` (0: no tables), the
// tables made or brought up (`make`). Else one line in `error`: Refused for
// a database that is none of ours or holds a newer schema.
Reach prepareSchema(PgConnection& db, bool make, long long& version, std::string& error) {
    // Runs inside the caller's transaction, because the advisory lock lasts until that ends. A
    // second station waits for the lock, and by PostgreSQL's default isolation then sees the
    // tables the first one committed.
    version = 0;
    if (make && !db.run(kSchemaLock, {}, &error))
        return Reach::OutOfReach;
    // to_regclass gives NULL for a missing table, where a plain SELECT would raise an error and
    // abort the transaction.
    const PgAnswer present = db.exec("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!present.done()) {
        error = present.problem;
        return Reach::OutOfReach;
    }
    if (present.value() == "t") {
        // max() over an empty table still returns one row, holding NULL, which value() turns into
        // "".
        const PgAnswer found = db.exec("SELECT max(version) FROM schema_version");
        if (!found.done()) {
            error = found.problem;
            return Reach::OutOfReach;
        }
        if (found.value().empty()) {
            error = db.place() + " is not a dravolt records database (its schema_version table is empty)";
            return Reach::Refused;
        }
        version = std::stoll(found.value());
        if (version > kSchemaVersion) {
            error = newerSchemaText(db.place(), version);
            return Reach::Refused;
        }
    }
    // A reader stops here with whatever version it found, 0 included, and has to fit its queries
    // to it.
    if (!make || version == kSchemaVersion)
        return Reach::Ready;
    // PostgreSQL creates and alters tables within the transaction, so a failure halfway leaves
    // nothing behind once the caller rolls back. Version 0 gets the full schema, an older version
    // just the steps up from it.
    for (const std::string& sql :
         version == 0 ? schemaStatements(kPostgresDialect, false) : upgradeStatements(kPostgresDialect, version, false))
        if (!db.run(sql, {}, &error))
            return Reach::OutOfReach;
    version = kSchemaVersion;
    return Reach::Ready;
}

// Writes one record in one transaction. A unit already there (the same
// identifier, the same fields) was sent before and is left as it is; a
// different record under that identifier is refused.
Delivery insertRecord(PgConnection& db, const UnitRecord& record, std::string& problem) {
    // After a refused statement PostgreSQL rejects further ones until the transaction ends, so
    // without this ROLLBACK the next record's BEGIN would fail too. It is run without a problem
    // text, which keeps the first reason.
    const auto fail = [&](const PgAnswer& answer) {
        problem = answer.problem;
        if (answer.outcome == PgAnswer::Outcome::Refused)
            db.run("ROLLBACK");
        return answer.outcome == PgAnswer::Outcome::Refused ? Delivery::Refused : Delivery::Lost;
    };
    PgAnswer begin = db.exec("BEGIN");
    if (!begin.done())
        return fail(begin);
    const std::vector<Field> fields = unitFields(record);
    // RETURNING gives a row only when the unit was inserted; a uuid already there gives none.
    // Without ON CONFLICT the duplicate would be an error that aborts the transaction, and the
    // SELECT below could not run.
    PgAnswer unit = db.exec("INSERT INTO units (" + unitColumnList() + ") VALUES (" +
                                placeholders(kPostgresDialect, 1, kUnitColumns.size()) +
                                ") ON CONFLICT (uuid) DO NOTHING RETURNING id",
                            fields);
    if (!unit.done())
        return fail(unit);
    Delivery delivery = Delivery::Sent;
    if (unit.rows.size() == 1) {
        const std::string sql = "INSERT INTO steps (" + stepColumnList() + ") VALUES (" +
                                placeholders(kPostgresDialect, 1, kStepColumns.size()) + ")";
        for (std::size_t i = 0; i < record.steps.size(); ++i) {
            // The unit's new id comes first, then the step's own fields, in the order
            // stepColumnList() needs. Steps are numbered from 1: the second of two has i = 1 and
            // is passed as 2.
            std::vector<Field> values{unit.rows[0][0]};
            for (Field& f : stepFields(record.steps[i], static_cast<int>(i) + 1))
                values.push_back(std::move(f));
            if (PgAnswer step = db.exec(sql, values); !step.done())
                return fail(step);
        }
    } else {
        // The stored row is read with the same column list as `fields`, so the two compare one to
        // one. They compare as text: a value counts as the same only if the server prints it
        // exactly as unitFields() wrote it. The steps are not compared.
        const PgAnswer there = db.exec("SELECT " + unitColumnList() + " FROM units WHERE uuid = $1", {record.uuid});
        if (!there.done())
            return fail(there);
        // If no row comes back, an empty UnitRecord stands in and the message has blanks for host,
        // port and start.
        if (there.rows.size() != 1 || there.rows[0] != fields) {
            const UnitRecord other = there.rows.size() == 1 ? unitFromFields(there.rows[0]) : UnitRecord();
            problem = "a different record holds the unit identifier " + record.uuid + " there (host " + other.host +
                      ", port " + other.port + ", started " + other.started + ")";
            db.run("ROLLBACK");
            return Delivery::Refused;
        }
        // This happens when an earlier COMMIT was carried out but its answer was lost: that send
        // returned Lost, and the outbox sent the record again.
        delivery = Delivery::AlreadyThere;
    }
    // Sent is returned only after the server has confirmed the COMMIT; until then the outbox must
    // not mark the record.
    if (PgAnswer commit = db.exec("COMMIT"); !commit.done())
        return fail(commit);
    return delivery;
}

// A PostgreSQL database as the outbox's target: connected when asked, its
// tables made or brought up once.
class PostgresTarget final : public RecordTarget {
public:
    PostgresTarget(const std::string& url, const std::atomic<bool>* running) : db_(url, running) {}

    const std::string& place() const override { return db_.place(); }
    const std::string& key() const override { return db_.key(); }
    const std::string& server() const override { return db_.server(); }

    // The outbox calls this before each batch, which is also how a dropped connection is made
    // again.
    Reach reach(std::string& problem) override {
        if (!db_.connect(problem))
            return Reach::OutOfReach;
        // Stays true across reconnections, so the schema is checked once in the life of this
        // object.
        if (schemaReady_)
            return Reach::Ready;
        long long version = 0;
        if (!db_.run("BEGIN", {}, &problem))
            return Reach::OutOfReach;
        // New tables count only once committed, so a failed COMMIT is treated like a database out
        // of reach and the next call starts over.
        Reach schema = prepareSchema(db_, true, version, problem);
        if (schema == Reach::Ready && !db_.run("COMMIT", {}, &problem))
            schema = Reach::OutOfReach;
        if (schema != Reach::Ready) {
            // Ends the transaction and with it the schema lock, so that other stations need not
            // wait. On a lost connection it returns at once.
            db_.run("ROLLBACK");
            return schema;
        }
        schemaReady_ = true;
        return Reach::Ready;
    }

    // If the connection breaks during a batch, BEGIN comes back as Lost, and the outbox ends the
    // batch and keeps the rest.
    Delivery send(const UnitRecord& record, std::string& problem) override {
        return insertRecord(db_, record, problem);
    }

private:
    PgConnection db_;
    bool schemaReady_ = false;
};

}  // namespace

// Only the text of the URL is checked here; nothing is connected until the first reach().
// `running` is kept as a pointer and has to outlive the target.
std::unique_ptr<RecordTarget> openPostgresTarget(const std::string& url, const std::atomic<bool>* running,
                                                 std::string& error) {
    std::string problem;
    if (!readPgPlace(url, problem)) {
        error = maskedPlace(url) + ": not a PostgreSQL connection URL: " + problem;
        return nullptr;
    }
    return std::make_unique<PostgresTarget>(url, running);
}

namespace {

// `read` in a read-only transaction on the database of `url` (one snapshot
// for whatever it reads), given the schema's version; not called for a
// database without tables yet (no records). False with one line in `error`.
template <typename Read> bool readPostgres(const std::string& url, std::string& error, Read read) {
    std::string problem;
    if (!readPgPlace(url, problem)) {
        error = maskedPlace(url) + ": not a PostgreSQL connection URL: " + problem;
        return false;
    }
    // Closed by its destructor on each return, which also ends a transaction left open by a
    // failure. No stop flag is passed, so only the deadlines bound the waits.
    PgConnection db(url);
    if (!db.connect(problem)) {
        error = db.place() + ": the database is out of reach: " + problem;
        return false;
    }
    long long version = 0;
    // Repeatable read makes the units and steps queries of listPostgres() see the same state, even
    // if a station commits a record between them.
    const Reach schema = db.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, &problem)
                             ? prepareSchema(db, false, version, problem)
                             : Reach::OutOfReach;
    if (schema != Reach::Ready) {
        // The texts for Refused are built with db.place() already, so it is put in front of the
        // others alone.
        error = schema == Reach::Refused ? problem : db.place() + ": " + problem;
        return false;
    }
    // With version 0 the call succeeds and the caller's output stays as it was. `read` sets
    // `error` itself when it fails.
    if (version > 0 && !read(db, version))
        return false;
    // The result is not looked at: the rows are already copied and nothing was written.
    db.run("COMMIT");
    return true;
}

}  // namespace

// The schema version is not passed on, so `sql` has to suit an older schema as well. On success
// `rows` is replaced, whereas listPostgres() appends to `records`.
bool queryPostgres(const std::string& url, const std::string& sql, const std::vector<Field>& values,
                   std::vector<std::vector<Field>>& rows, std::string& error) {
    return readPostgres(url, error, [&](PgConnection& db, long long) {
        PgAnswer answer = db.exec(sql, values);
        if (!answer.done()) {
            error = db.place() + ": cannot read the records: " + answer.problem;
            return false;
        }
        rows = std::move(answer.rows);
        return true;
    });
}

bool listPostgres(const std::string& url, const RecordFilter& filter, std::vector<UnitRecord>& records,
                  std::string& error) {
    return readPostgres(url, error, [&](PgConnection& db, long long version) {
        const std::vector<Field> values = filterValues(filter);
        const std::string condition = filterCondition(kPostgresDialect);
        const PgAnswer units = db.exec("SELECT id, " + unitSelectList(kPostgresDialect, version, false) +
                                           " FROM units WHERE " + condition + " ORDER BY started, id",
                                       values);
        // When the units query failed, its answer is taken over here, so that the one check below
        // covers both queries.
        const PgAnswer steps =
            units.done() ? db.exec(
                               "SELECT unit_id, name, result, seconds, reason FROM steps WHERE unit_id IN (SELECT id "
                               "FROM units WHERE " +
                                   condition + ") ORDER BY unit_id, position",
                               values)
                         : units;
        if (!steps.done()) {
            error = db.place() + ": cannot read the records: " + steps.problem;
            return false;
        }
        // Ids are compared as the texts the server sent, in both queries.
        std::unordered_map<std::string, std::size_t> byId;  // a unit's id: its place in `records`
        for (const auto& row : units.rows) {
            // The size before push_back is the new record's index: with 3 records already in the
            // list, the first row gets 3. An index stays valid when the vector grows, where a
            // pointer would not. The id in column 0 is skipped for unitFromFields().
            byId[row[0].value_or("")] = records.size();
            records.push_back(unitFromFields(std::vector<Field>(row.begin() + 1, row.end())));
        }
        // Rows arrive by unit and position, so appending restores the order in which the steps
        // were stored.
        for (const auto& row : steps.rows)
            if (auto unit = byId.find(row[0].value_or("")); unit != byId.end())
                records[unit->second].steps.push_back(stepFromFields(std::vector<Field>(row.begin() + 1, row.end())));
        return true;
    });
}

}  // namespace dravolt::records
