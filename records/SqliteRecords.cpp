/*
 * Stores unit records with their steps in one SQLite file and tracks which of them still wait for
 * a shared database. open() is the way in: it opens the connection, registers an SQL function and
 * has prepareSchema() settle the tables before a caller gets the object. list(), waiting() and
 * unsent() share select(), which reads units and steps from one snapshot, while store() and
 * takeUnitNumber() write under a lock taken up front. Statement and Transaction tie SQLite's state
 * to a scope, so an early return finalizes and rolls back. The connection has no mutex of its own,
 * so callers must let one thread at a time use an object.
 */
#include "records/SqliteRecords.h"

#include <sqlite3.h>

namespace dravolt::records {

namespace {

// How long a writer waits for another process's transaction on the file: a
// unit's write takes milliseconds, so only a file held by something else
// (a long query in the sqlite3 shell) makes it wait this long.
constexpr int kBusyTimeoutMs = 30000;

// One prepared statement, finalized on every way out.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        // A failed prepare leaves ok_ false, and bind() and step() then fail without touching the
        // null statement. Callers can therefore check just the last call of a chain.
        ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    // Binds the values from placeholder `first` on; texts are always bound,
    // never pasted into the statement.
    bool bind(const std::vector<Field>& values, int first = 1) {
        for (std::size_t i = 0; ok_ && i < values.size(); ++i) {
            // With `first` 2, three values go to ?2, ?3 and ?4. SQLITE_TRANSIENT makes SQLite copy
            // each text, so a caller may pass a temporary list; an empty Field becomes NULL, not
            // an empty text.
            const int at = first + static_cast<int>(i);
            ok_ = (values[i] ? sqlite3_bind_text(stmt_, at, values[i]->c_str(), static_cast<int>(values[i]->size()),
                                                 SQLITE_TRANSIENT)
                             : sqlite3_bind_null(stmt_, at)) == SQLITE_OK;
        }
        return ok_;
    }
    bool bind(int at, long long value) { return ok_ = ok_ && sqlite3_bind_int64(stmt_, at, value) == SQLITE_OK; }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // For statements that return no rows: a SQLITE_ROW counts as failure here.
    bool run() { return step() == SQLITE_DONE; }
    // Ready to run again with new values.
    void reset() {
        // A statement that has been stepped takes no new values until it is reset. ok_ is left as
        // it is, so a failed bind still fails the next run.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::size_t columns() const { return static_cast<std::size_t>(sqlite3_column_count(stmt_)); }
    long long integer(int column) { return sqlite3_column_int64(stmt_, column); }
    Field field(int column) {
        // Keeps NULL apart from an empty text. The type is asked first, because reading the column
        // as text may convert it.
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
            return std::nullopt;
        // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
        // byte count must be that of the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    std::vector<Field> fields(int first, std::size_t count) {
        std::vector<Field> values;
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(field(first + static_cast<int>(i)));
        return values;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    // Once false it stays false, which is what lets errors be checked late.
    bool ok_ = false;
};

// dravolt_legacy_id(host, port, started): the identifier a unit of version 1
// is given (legacyUnitId).
void legacyIdFunction(sqlite3_context* context, int, sqlite3_value** values) {
    auto text = [&](int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(values[i])));
    };
    // An empty identifier is turned into an SQL error, so the calling statement fails instead of
    // carrying on with a unit that has no identity.
    const std::string id = legacyUnitId(text(0), text(1), text(2));
    if (id.empty())
        sqlite3_result_error(context, "no SHA-256 for a unit's identifier", -1);
    else
        sqlite3_result_text(context, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A transaction that is rolled back unless committed.
class Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, so what is read inside still holds when the
    // write follows. A plain BEGIN takes its snapshot at the first read.
    Transaction(sqlite3* db, bool write) : db_(db) { open_ = exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    ~Transaction() {
        if (open_)
            exec(db_, "ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return open_; }
    bool commit() {
        const bool done = exec(db_, "COMMIT");
        // A COMMIT that fails as busy leaves the transaction open, while other errors may already
        // have rolled it back. Autocommit being off means it is still open, and only then does the
        // destructor owe a ROLLBACK.
        open_ = !done && !sqlite3_get_autocommit(db_);
        return done;
    }

private:
    sqlite3* db_;
    bool open_;
};

}  // namespace

// sqlite3_errmsg tells of the connection's latest call, so build this text before making another
// one.
std::string SqliteRecords::failure(const char* what) const { return path_ + ": " + what + ": " + sqlite3_errmsg(db_); }

std::unique_ptr<SqliteRecords> SqliteRecords::open(const std::string& path, bool forWriting, std::string& error) {
    sqlite3* db = nullptr;
    // The path is UTF-8, which sqlite3_open_v2 takes on every system.
    const int flags = forWriting ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = path + ": cannot open the records file: " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite may hand out a handle even when opening fails, and it must be closed too; closing
        // null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // The object owns the connection from here on, so a failing prepareSchema() closes it on
    // return.
    std::unique_ptr<SqliteRecords> records(new SqliteRecords(db, path));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Registered before prepareSchema(), so that the statements run there can already call it.
    sqlite3_create_function(db, "dravolt_legacy_id", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, legacyIdFunction,
                            nullptr, nullptr);
    if (!records->prepareSchema(forWriting, error))
        return nullptr;
    return records;
}

// sqlite3_close refuses while statements are unfinalized; they are all locals of the methods, so
// none is left by now.
SqliteRecords::~SqliteRecords() { sqlite3_close(db_); }

// The schema's version into `version` (0: an empty file, no tables yet);
// false with the reason for a file that is no records file or a newer one.
bool SqliteRecords::readSchemaVersion(long long& version, std::string& error) {
    // Counts all tables, then those named schema_version (CASE gives NULL for others, which count
    // skips). An empty file gives 0 and 0, another program's file with two tables 2 and 0. The
    // underscore is escaped because LIKE takes a bare one for any character.
    Statement tables(db_,
                     "SELECT count(*), count(CASE WHEN name = 'schema_version' THEN 1 END) FROM sqlite_master "
                     "WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (tables.step() != SQLITE_ROW) {
        error = failure("cannot read the records file");
        return false;
    }
    version = 0;
    if (tables.integer(1) == 0) {
        if (tables.integer(0) == 0)
            return true;
        error = path_ + " is not a dravolt records file (it has tables but no schema_version)";
        return false;
    }
    Statement found(db_, "SELECT max(version) FROM schema_version");
    // max() over an empty table still returns one row, holding NULL, so the field has to be
    // checked as well as the row.
    if (found.step() != SQLITE_ROW || !found.field(0)) {
        error = path_ + " is not a dravolt records file (its schema_version table is empty)";
        return false;
    }
    version = found.integer(0);
    if (version > kSchemaVersion) {
        error = newerSchemaText(path_, version);
        return false;
    }
    return true;
}

// Puts the file in WAL mode (it stays so, for every later connection). The
// switch needs the file to itself, and SQLite answers "busy" at once, without
// the busy handler, when another station holds it at that moment (two
// stations starting on a new file): it is tried again within the busy
// time-out.
bool SqliteRecords::useWriteAheadLog() {
    constexpr int kPauseMs = 10;
    for (int waited = 0;; waited += kPauseMs) {
        Statement mode(db_, "PRAGMA journal_mode = WAL");
        const int code = mode.step();
        if (code == SQLITE_ROW)
            return mode.field(0).value_or("") == "wal";
        // Extended codes are on, so the low byte is compared: SQLITE_BUSY_RECOVERY is 261, and 261
        // & 0xff is 5, SQLITE_BUSY. `waited` adds up the pauses alone, so it gives up after 3000
        // pauses of 10 ms.
        if ((code & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs)
            return false;
        sqlite3_sleep(kPauseMs);
    }
}

// Checks the schema's version, then (for writing) puts the file in WAL mode
// and makes the tables when missing, or brings a file of an older version up. A newer file is refused before the
// journal mode is set: that too would change it.
bool SqliteRecords::prepareSchema(bool forWriting, std::string& error) {
    long long version = 0;
    {
        // The block ends this read transaction before useWriteAheadLog(), since the journal mode
        // cannot be changed inside one.
        Transaction look(db_, false);
        if (!look.ok()) {
            error = failure("cannot read the records file");
            return false;
        }
        if (!readSchemaVersion(version, error))
            return false;
    }
    // Kept for read-only use too, where an older file is not brought up: select() picks its
    // columns by it, and 0 means there are no tables to ask.
    version_ = version;
    if (!forWriting)
        return true;
    if (!useWriteAheadLog()) {
        error = failure("cannot keep a write-ahead log");
        return false;
    }
    // Unlike WAL mode, this holds for one connection only and is set at each opening. With it a
    // commit is synced to disk before it returns.
    if (!exec(db_, "PRAGMA synchronous = FULL")) {
        error = failure("cannot set synchronous writes");
        return false;
    }
    if (version == kSchemaVersion)
        return true;
    // Under the write lock, looking again: another station may have made or
    // brought up the tables since.
    Transaction make(db_, true);
    // readSchemaVersion() may have given its own reason, which is kept; this relies on `error`
    // being empty on entry.
    if (!make.ok() || !readSchemaVersion(version, error)) {
        if (error.empty())
            error = failure("cannot make the records tables");
        return false;
    }
    bool made = true;
    // Stops at the first failing statement, so that failure() below reports that one. All run in
    // one transaction, and a failure leaves the tables as they were.
    for (const std::string& sql :
         version == 0 ? schemaStatements(kSqliteDialect, true) : upgradeStatements(kSqliteDialect, version, true))
        made = made && exec(db_, sql.c_str());
    if (!made || !make.commit()) {
        error = failure(version > 0 ? "cannot bring the records file up to this dravolt's version"
                                    : "cannot make the records tables");
        return false;
    }
    version_ = kSchemaVersion;
    return true;
}

bool SqliteRecords::store(const UnitRecord& record, const OutboxMark& waitingFor, std::string& error) {
    if (record.uuid.empty()) {
        error = path_ + ": the record of unit " + std::to_string(record.unit) +
                " has no identifier (the system's random source gave none)";
        return false;
    }
    // The unit and its steps go in together: a failure at any step takes the unit's row back out
    // as well.
    Transaction transaction(db_, true);
    if (!transaction.ok()) {
        error = failure("cannot write the record");
        return false;
    }
    Statement unit(db_, "INSERT INTO units (" + unitColumnList() + ", waiting_for, waiting_server) VALUES (" +
                            placeholders(kSqliteDialect, 1, kUnitColumns.size() + 2) + ")");
    std::vector<Field> values = unitFields(record);
    // No place means NULL, not an empty text, because unsent() and waiting() tell waiting records
    // by NULL. A server given without a place is dropped.
    values.push_back(waitingFor.place.empty() ? Field() : Field(waitingFor.place));
    values.push_back(waitingFor.place.empty() || waitingFor.server.empty() ? Field() : Field(waitingFor.server));
    if (!unit.bind(values) || !unit.run()) {
        error = failure("cannot write the record");
        return false;
    }
    // Read before the steps are inserted, as those inserts may replace the value.
    const long long id = sqlite3_last_insert_rowid(db_);
    Statement step(db_, "INSERT INTO steps (" + stepColumnList() + ") VALUES (" +
                            placeholders(kSqliteDialect, 1, kStepColumns.size()) + ")");
    for (std::size_t i = 0; i < record.steps.size(); ++i) {
        step.reset();
        // Placeholder 1 is the unit's row id and the step's own fields start at 2. Positions count
        // from 1, and readSteps() sorts by them.
        if (!step.bind(1, id) || !step.bind(stepFields(record.steps[i], static_cast<int>(i) + 1), 2) || !step.run()) {
            error = failure("cannot write the record's steps");
            return false;
        }
    }
    if (!transaction.commit()) {
        error = failure("cannot commit the record");
        return false;
    }
    return true;
}

bool SqliteRecords::takeUnitNumber(const std::string& host, int& number, std::string& error) {
    // The write lock comes before the read, so two stations on one file cannot be given the same
    // number.
    Transaction transaction(db_, true);
    // Takes the higher of the last number given out and the highest stored unit, plus one: 7 and 9
    // give 10, and a new host gets 1. Without coalesce a single NULL would make the whole max
    // NULL.
    Statement next(db_,
                   "SELECT max(coalesce((SELECT last FROM unit_numbers WHERE host = ?1), 0), "
                   "coalesce((SELECT max(unit) FROM units WHERE host = ?1), 0)) + 1");
    Statement keep(db_, "INSERT OR REPLACE INTO unit_numbers (host, last) VALUES (?1, ?2)");
    if (!transaction.ok() || !next.bind({host}) || next.step() != SQLITE_ROW) {
        error = failure("cannot take a unit number");
        return false;
    }
    const long long taken = next.integer(0);
    // The number is used up at commit, whether or not a record follows: gaps can occur.
    if (!keep.bind({host}) || !keep.bind(2, taken) || !keep.run() || !transaction.commit()) {
        error = failure("cannot take a unit number");
        return false;
    }
    number = static_cast<int>(taken);
    return true;
}

bool SqliteRecords::readSteps(long long id, UnitRecord& record, std::string& error) {
    Statement steps(db_, "SELECT name, result, seconds, reason FROM steps WHERE unit_id = ?1 ORDER BY position");
    // The result needs no check: after a failed bind step() returns an error, which is caught
    // below.
    steps.bind(1, id);
    int code;
    while ((code = steps.step()) == SQLITE_ROW)
        record.steps.push_back(stepFromFields(steps.fields(0, 4)));
    if (code != SQLITE_DONE) {
        error = failure("cannot read the steps");
        return false;
    }
    return true;
}

// `where` becomes part of the SQL, so outside text belongs in `values`. `rows` should come in
// empty, since the steps are read for every row in it.
bool SqliteRecords::select(const std::string& where, const std::vector<Field>& values, std::vector<Waiting>& rows,
                           std::string& error) {
    Transaction transaction(db_, false);  // one snapshot for the units and their steps
    Statement units(db_, "SELECT id, " + unitSelectList(kSqliteDialect, version_, true) + " FROM units WHERE " + where +
                             " ORDER BY started, id");
    if (!transaction.ok() || !units.bind(values)) {
        error = failure("cannot read the records");
        return false;
    }
    int code;
    // Column 0 is the id and the unit's columns start at 1, so with 10 of them the three further
    // columns are 11, 12 and 13.
    const int after = 1 + static_cast<int>(kUnitColumns.size());
    while ((code = units.step()) == SQLITE_ROW)
        rows.push_back({units.integer(0), unitFromFields(units.fields(1, kUnitColumns.size())),
                        units.field(after).value_or(""), units.field(after + 1).value_or(""),
                        units.field(after + 2).value_or("")});
    if (code != SQLITE_DONE) {
        error = failure("cannot read the records");
        return false;
    }
    for (auto& row : rows)
        if (!readSteps(row.id, row.record, error))
            return false;
    return true;
}

bool SqliteRecords::list(const RecordFilter& filter, std::vector<UnitRecord>& records, std::string& error) {
    if (version_ == 0)
        return true;  // an empty file: no tables, no records
    // Gathered here first, so a failure halfway leaves the caller's list untouched.
    std::vector<Waiting> rows;
    if (!select(filterCondition(kSqliteDialect), filterValues(filter), rows, error))
        return false;
    for (auto& row : rows)
        records.push_back(std::move(row.record));
    return true;
}

bool SqliteRecords::query(const std::string& sql, const std::vector<Field>& values,
                          std::vector<std::vector<Field>>& rows, std::string& error) {
    if (version_ == 0)
        return true;
    Statement statement(db_, sql);
    if (!statement.bind(values)) {
        error = failure("cannot read the records");
        return false;
    }
    int code;
    // Rows are appended as they come, so after a failure `rows` may hold part of the result.
    while ((code = statement.step()) == SQLITE_ROW)
        rows.push_back(statement.fields(0, statement.columns()));
    if (code != SQLITE_DONE) {
        error = failure("cannot read the records");
        return false;
    }
    return true;
}

// Needs a file whose tables exist, as it does not look at version_. Records set aside are left
// out.
bool SqliteRecords::waiting(const OutboxMark& target, std::vector<Waiting>& records, std::string& error) {
    if (target.server.empty())  // the server not reached: all that its place names
        return select("waiting_for = ?1 AND set_aside IS NULL", {target.place}, records, error);
    // A record claimed for a server is found by that server even if its place was written
    // differently; one not yet claimed is matched by its place.
    return select(
        "waiting_for IS NOT NULL AND set_aside IS NULL AND (waiting_server = ?1 OR "
        "(waiting_server IS NULL AND waiting_for = ?2))",
        {target.server, target.place}, records, error);
}

bool SqliteRecords::unsent(std::vector<Waiting>& records, std::string& error) {
    if (version_ == 0)
        return true;
    // Includes the records set aside, which waiting() skips.
    return select("waiting_for IS NOT NULL", {}, records, error);
}

// `sql` must use ?1 for the id and ?2 for the value. Without a surrounding transaction the change
// commits by itself, and an id that matches no row still counts as success.
bool SqliteRecords::update(const char* sql, long long id, const Field& value, std::string& error) {
    Statement change(db_, sql);
    if (!change.bind(1, id) || !change.bind({value}, 2) || !change.run()) {
        error = failure("cannot mark a waiting record");
        return false;
    }
    return true;
}

bool SqliteRecords::markSent(long long id, std::string& error) {
    // One NULL, used twice, clears both marks; the record itself stays in the file.
    return update("UPDATE units SET waiting_for = ?2, waiting_server = ?2 WHERE id = ?1", id, std::nullopt, error);
}

bool SqliteRecords::claim(long long id, const std::string& server, std::string& error) {
    // From now on waiting() finds the record by this server, no longer by its place once a server
    // is known.
    return update("UPDATE units SET waiting_server = ?2 WHERE id = ?1", id, server, error);
}

bool SqliteRecords::setAside(long long id, const std::string& reason, std::string& error) {
    // waiting_for is kept, so the record leaves waiting() but still shows in unsent() with its
    // reason.
    return update("UPDATE units SET set_aside = ?2 WHERE id = ?1", id, reason, error);
}

}  // namespace dravolt::records
