#include "records/PostgresRecords.h"

#include "records/RecordSchema.h"
#include "records/SqliteRecords.h"

#include <libpq-fe.h>

#include "platform/Utf8Path.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace dravolt::records {

namespace {

// How long a connection attempt waits for the server, in seconds, before the
// unit's record goes to the local file instead: a station must not stall on
// a database that is gone. A URL's own connect_timeout takes precedence.
constexpr const char* kConnectTimeout = "10";

// The key of the lock under which a station makes the tables: two station
// PCs starting on a new database at once would otherwise both try.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(4473540183295060)";

const char* const kSchemaTables[] = {
    "CREATE TABLE schema_version (version integer NOT NULL)",
    "CREATE TABLE units (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, started text NOT NULL, "
    "ended text NOT NULL, host text NOT NULL, port text NOT NULL, unit integer NOT NULL, serial text NOT NULL, "
    "driver_id integer, version_before text NOT NULL, version_after text NOT NULL, firmware_name text NOT NULL, "
    "firmware_sha256 text NOT NULL, param_name text NOT NULL, param_sha256 text NOT NULL, result text NOT NULL, "
    "failed_step text NOT NULL, reason text NOT NULL, program_version text NOT NULL, UNIQUE (host, port, started))",
    "CREATE TABLE steps (unit_id bigint NOT NULL REFERENCES units (id), position integer NOT NULL, "
    "name text NOT NULL, result text NOT NULL, seconds double precision NOT NULL, reason text NOT NULL, "
    "PRIMARY KEY (unit_id, position))",
    "CREATE INDEX units_started ON units (started)",
};

// One result, cleared on every way out.
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const {
        const ExecStatusType status = PQresultStatus(result_);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(result_); }
    Field field(int row, int column) const {
        if (PQgetisnull(result_, row, column))
            return std::nullopt;
        return std::string(PQgetvalue(result_, row, column));
    }
    std::vector<Field> fields(int row, int first, std::size_t count) const {
        std::vector<Field> values;
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(field(row, first + static_cast<int>(i)));
        return values;
    }

private:
    PGresult* result_;
};

// A connection to the database of one URL; made again after it was lost.
class Connection {
public:
    explicit Connection(std::string url) : url_(std::move(url)), place_(maskedPlace(url_)) {
        std::string user, host, port, dbname;
        if (PQconninfoOption* options = PQconninfoParse(url_.c_str(), nullptr)) {
            for (PQconninfoOption* o = options; o->keyword; ++o) {
                const std::string keyword = o->keyword, value = o->val ? o->val : "";
                if (keyword == "password")
                    password_ = value;
                else if (keyword == "user")
                    user = value;
                else if (keyword == "host" || (keyword == "hostaddr" && host.empty()))
                    host = value;
                else if (keyword == "port")
                    port = value;
                else if (keyword == "dbname")
                    dbname = value;
            }
            PQconninfoFree(options);
        }
        key_ = "postgresql://" + (user.empty() ? "" : user + "@") + host + (port.empty() ? "" : ":" + port) + "/" +
               dbname;
    }
    ~Connection() { drop(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& place() const { return place_; }
    // The database as a record waiting for it is marked: user, host, port
    // and database name, whatever else the URL holds (a password or not, the
    // options), so that a station given the same database another way
    // still sends what waits for it.
    const std::string& key() const { return key_; }

    // Connected, or false with the reason in `error`.
    bool connect(std::string& error) {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK)
            return true;
        drop();
        // The URL is the dbname, expanded; keywords after it would override
        // it, the time-out before it gives way to the URL's own.
        const char* keywords[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {kConnectTimeout, url_.c_str(), nullptr};
        conn_ = PQconnectdbParams(keywords, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            error = problem();
            drop();
            return false;
        }
        // The server's notices (a table that already exists) are not ours to print.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        return true;
    }
    void drop() {
        if (conn_)
            PQfinish(conn_);
        conn_ = nullptr;
    }
    bool lost() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

    // The statement with `values` bound as its parameters $1, $2, ... (texts,
    // never pasted into the statement).
    PGresult* exec(const std::string& sql, const std::vector<Field>& values = {}) {
        std::vector<const char*> params;
        for (const Field& value : values)
            params.push_back(value ? value->c_str() : nullptr);
        return PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(), nullptr,
                            nullptr, 0);
    }
    bool run(const std::string& sql, const std::vector<Field>& values = {}) { return Result(exec(sql, values)).ok(); }

    // The last failure in one line, the password masked.
    std::string problem() const {
        std::string text = conn_ ? PQerrorMessage(conn_) : "out of memory";
        std::string line;
        bool blank = false;
        for (char c : text) {
            const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
            if (space) {
                blank = !line.empty();
                continue;
            }
            if (blank)
                line += ' ';
            blank = false;
            line += c;
        }
        if (!password_.empty())
            for (std::size_t at; (at = line.find(password_)) != std::string::npos;)
                line.replace(at, password_.size(), "***");
        return line.empty() ? "no reason given" : line;
    }

private:
    std::string url_;
    std::string place_;
    std::string key_;
    std::string password_;
    PGconn* conn_ = nullptr;
};

// In a transaction: the schema's version checked, the tables made when
// missing (`make`; else their absence is `missing`). False with one line in
// `error`; `refused` when the database holds a newer schema.
bool prepareSchema(Connection& db, bool make, bool& missing, bool& refused, std::string& error) {
    missing = refused = false;
    if (make && !db.run(kSchemaLock)) {
        error = db.problem();
        return false;
    }
    Result present(db.exec("SELECT to_regclass('schema_version') IS NOT NULL"));
    if (!present.ok() || present.rows() != 1) {
        error = db.problem();
        return false;
    }
    if (present.field(0, 0).value_or("f") == "t") {
        Result version(db.exec("SELECT max(version) FROM schema_version"));
        if (!version.ok() || version.rows() != 1 || !version.field(0, 0)) {
            error = db.place() + " is not a dravolt records database (its schema_version table is empty)";
            refused = true;
            return false;
        }
        const long long found = std::stoll(*version.field(0, 0));
        if (found > kSchemaVersion) {
            error = newerSchemaText(db.place(), found);
            refused = true;
            return false;
        }
        // An older schema would be brought up to this one here.
        return true;
    }
    if (!make) {
        missing = true;
        return true;
    }
    for (const char* sql : kSchemaTables)
        if (!db.run(sql)) {
            error = db.problem();
            return false;
        }
    if (!db.run("INSERT INTO schema_version VALUES ($1)", {std::to_string(kSchemaVersion)})) {
        error = db.problem();
        return false;
    }
    return true;
}

// Writes one record in one transaction; a unit already there is left as it
// is (it was sent before). False with one line in `error`.
bool insertRecord(Connection& db, const UnitRecord& record, std::string& error) {
    if (!db.run("BEGIN")) {
        error = db.problem();
        return false;
    }
    auto fail = [&] {
        error = db.problem();
        db.run("ROLLBACK");
        return false;
    };
    Result unit(db.exec("INSERT INTO units (" + columnList(kUnitColumns) + ") VALUES (" +
                            placeholders('$', 1, kUnitColumns.size()) +
                            ") ON CONFLICT (host, port, started) DO NOTHING RETURNING id",
                        unitFields(record)));
    if (!unit.ok())
        return fail();
    if (unit.rows() == 1) {
        const Field id = unit.field(0, 0);
        const std::string sql = "INSERT INTO steps (" + columnList(kStepColumns) + ") VALUES (" +
                                placeholders('$', 1, kStepColumns.size()) + ")";
        for (std::size_t i = 0; i < record.steps.size(); ++i) {
            std::vector<Field> values{id};
            for (Field& f : stepFields(record.steps[i], static_cast<int>(i) + 1))
                values.push_back(std::move(f));
            if (!db.run(sql, values))
                return fail();
        }
    }
    if (!db.run("COMMIT"))
        return fail();
    return true;
}

class PostgresSink final : public RecordSink {
public:
    PostgresSink(const std::string& url, std::string outboxFile) : db_(url), outboxFile_(std::move(outboxFile)) {}

    // At the start: the schema, and the records that wait. False only for a
    // database this program must not write to (newer schema).
    bool start(std::string& error) {
        std::string problem;
        if (!ready(problem))
            return !refused_ || (error = problem, false);
        if (SqliteRecords* waiting = outbox(false))
            sendWaiting(*waiting, sentAtStart_, problem);
        return true;
    }

    bool store(const UnitRecord& record, std::string& message) override {
        std::lock_guard lock(mutex_);
        message.clear();
        int sent = sentAtStart_;
        sentAtStart_ = 0;
        std::string problem;
        bool delivered = ready(problem);
        if (delivered)
            if (SqliteRecords* waiting = outbox(false))
                delivered = sendWaiting(*waiting, sent, problem);
        delivered = delivered && insertRecord(db_, record, problem);
        const std::string sentText = sent > 0 ? "sent " + std::to_string(sent) + " waiting record" +
                                                    (sent == 1 ? "" : "s") + " to " + db_.place()
                                              : "";
        if (delivered) {
            message = sentText;
            return true;
        }
        const bool lost = db_.lost();
        const std::string reason = (lost ? "the database is out of reach: " : "the database refused it: ") + problem;
        if (lost)
            db_.drop();
        std::string kept;
        SqliteRecords* file = outbox(true, &kept);
        if (!file || !file->store(record, db_.key(), kept)) {
            message = "record not kept: " + reason + "; and " + kept;
            return false;
        }
        message = (sentText.empty() ? "" : sentText + "; ") + "record kept in " + outboxFile_ + "; " + reason;
        return true;
    }

private:
    // Connected, the tables there; false with the reason.
    bool ready(std::string& problem) {
        if (!db_.connect(problem))
            return false;
        if (schemaReady_)
            return true;
        bool missing = false;
        if (!db_.run("BEGIN")) {
            problem = db_.problem();
            return false;
        }
        if (!prepareSchema(db_, true, missing, refused_, problem) || !db_.run("COMMIT")) {
            if (problem.empty())
                problem = db_.problem();
            db_.run("ROLLBACK");
            return false;
        }
        schemaReady_ = true;
        return true;
    }

    // The local file, opened on first use; without `create` only when it is
    // there (a line whose database never failed gets no file). Null, with
    // the reason in `error` when asked for, when it cannot be opened.
    SqliteRecords* outbox(bool create, std::string* error = nullptr) {
        if (!outbox_ && (create || std::filesystem::exists(pathFromUtf8(outboxFile_)))) {
            std::string problem;
            outbox_ = SqliteRecords::open(outboxFile_, true, problem);
            if (error)
                *error = problem;
        }
        return outbox_.get();
    }

    // Sends the records that wait for this database, each marked as sent as
    // soon as the database has it; counts them into `sent`. False (with the
    // reason) when one could not be sent: the rest wait for the next time.
    bool sendWaiting(SqliteRecords& outbox, int& sent, std::string& problem) {
        std::vector<SqliteRecords::Waiting> records;
        if (!outbox.waiting(db_.key(), records, problem))
            return false;
        for (const auto& waiting : records) {
            if (!insertRecord(db_, waiting.record, problem))
                return false;
            if (!outbox.markSent(waiting.id, problem))
                return false;
            ++sent;
        }
        return true;
    }

    std::mutex mutex_;  // the stations of several ports store through one sink
    Connection db_;
    std::string outboxFile_;
    std::unique_ptr<SqliteRecords> outbox_;
    bool schemaReady_ = false;
    bool refused_ = false;
    int sentAtStart_ = 0;
};

bool urlProblem(const std::string& url, std::string& error) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &message);
    if (options) {
        PQconninfoFree(options);
        return false;
    }
    std::string text = message ? message : "out of memory";
    PQfreemem(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // libpq quotes the URL it could not read, password and all.
    const std::string masked = maskedPlace(url);
    for (std::size_t at; (at = text.find(url)) != std::string::npos;)
        text.replace(at, url.size(), masked);
    error = masked + ": not a PostgreSQL connection URL: " + text;
    return true;
}

}  // namespace

std::unique_ptr<RecordSink> openPostgresSink(const std::string& url, const std::string& outboxFile,
                                             std::string& error) {
    if (urlProblem(url, error))
        return nullptr;
    auto sink = std::make_unique<PostgresSink>(url, outboxFile);
    if (!sink->start(error))
        return nullptr;
    return sink;
}

bool listPostgres(const std::string& url, const RecordFilter& filter, std::vector<UnitRecord>& records,
                  std::string& error) {
    if (urlProblem(url, error))
        return false;
    Connection db(url);
    std::string problem;
    if (!db.connect(problem)) {
        error = db.place() + ": the database is out of reach: " + problem;
        return false;
    }
    // One snapshot for the units and their steps.
    bool missing = false, refused = false;
    if (!db.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") ||
        !prepareSchema(db, false, missing, refused, problem)) {
        error = refused ? problem : db.place() + ": " + (problem.empty() ? db.problem() : problem);
        return false;
    }
    if (missing)
        return true;  // no tables yet: no records
    const std::vector<Field> values{filter.since, filter.serial, filter.failedOnly ? "1" : "0"};
    const std::string condition = filterCondition(true);
    Result units(
        db.exec("SELECT id, " + columnList(kUnitColumns) + " FROM units WHERE " + condition + " ORDER BY started, id",
                values));
    Result steps(
        db.exec("SELECT unit_id, name, result, seconds, reason FROM steps WHERE unit_id IN (SELECT id FROM "
                "units WHERE " +
                    condition + ") ORDER BY unit_id, position",
                values));
    if (!units.ok() || !steps.ok()) {
        error = db.place() + ": cannot read the records: " + db.problem();
        return false;
    }
    std::unordered_map<std::string, std::size_t> byId;  // a unit's id: its place in `records`
    for (int row = 0; row < units.rows(); ++row) {
        byId[units.field(row, 0).value_or("")] = records.size();
        records.push_back(unitFromFields(units.fields(row, 1, kUnitColumns.size())));
    }
    for (int row = 0; row < steps.rows(); ++row)
        if (auto unit = byId.find(steps.field(row, 0).value_or("")); unit != byId.end())
            records[unit->second].steps.push_back(stepFromFields(steps.fields(row, 1, 4)));
    db.run("COMMIT");
    return true;
}

}  // namespace dravolt::records
