#include "records/PostgresRecords.h"

#include "records/PgConnection.h"
#include "records/RecordSchema.h"
#include "records/SqliteRecords.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace dravolt::records {

namespace {

// The key of the lock under which a station makes or brings up the tables:
// two station PCs starting on a new database at once would otherwise both try.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(4473540183295060)";

// In a transaction: the schema's version into `version` (0: no tables), the
// tables made or brought up (`make`). False with one line in `error`;
// `refused` when the database is none of ours or holds a newer schema.
bool prepareSchema(PgConnection& db, bool make, long long& version, bool& refused, std::string& error) {
    refused = false;
    version = 0;
    if (make && !db.run(kSchemaLock, {}, &error))
        return false;
    const PgAnswer present = db.exec("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!present.done()) {
        error = present.problem;
        return false;
    }
    if (present.value() == "t") {
        const PgAnswer found = db.exec("SELECT max(version) FROM schema_version");
        if (!found.done()) {
            error = found.problem;
            return false;
        }
        if (found.value().empty()) {
            error = db.place() + " is not a dravolt records database (its schema_version table is empty)";
            refused = true;
            return false;
        }
        version = std::stoll(found.value());
        if (version > kSchemaVersion) {
            error = newerSchemaText(db.place(), version);
            refused = true;
            return false;
        }
    }
    if (!make || version == kSchemaVersion)
        return true;
    for (const std::string& sql :
         version == 0 ? schemaStatements(kPostgresDialect, false) : upgradeStatements(kPostgresDialect, false))
        if (!db.run(sql, {}, &error))
            return false;
    version = kSchemaVersion;
    return true;
}

enum class Delivery { Sent, AlreadyThere, Refused, Lost };

// Writes one record in one transaction. A unit already there (the same
// identifier, the same fields) was sent before and is left as it is; a
// different record under that identifier is refused.
Delivery insertRecord(PgConnection& db, const UnitRecord& record, std::string& problem) {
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
            std::vector<Field> values{unit.rows[0][0]};
            for (Field& f : stepFields(record.steps[i], static_cast<int>(i) + 1))
                values.push_back(std::move(f));
            if (PgAnswer step = db.exec(sql, values); !step.done())
                return fail(step);
        }
    } else {
        const PgAnswer there = db.exec("SELECT " + unitColumnList() + " FROM units WHERE uuid = $1", {record.uuid});
        if (!there.done())
            return fail(there);
        if (there.rows.size() != 1 || there.rows[0] != fields) {
            const UnitRecord other = there.rows.size() == 1 ? unitFromFields(there.rows[0]) : UnitRecord();
            problem = "a different record holds the unit identifier " + record.uuid + " there (host " + other.host +
                      ", port " + other.port + ", started " + other.started + ")";
            db.run("ROLLBACK");
            return Delivery::Refused;
        }
        delivery = Delivery::AlreadyThere;
    }
    if (PgAnswer commit = db.exec("COMMIT"); !commit.done())
        return fail(commit);
    return delivery;
}

std::string plural(std::size_t count, const std::string& one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

class PostgresSink final : public RecordSink {
public:
    PostgresSink(const std::string& url, std::string outboxFile, SinkContext context)
        : db_(url, context.running), outboxFile_(std::move(outboxFile)), context_(std::move(context)) {}
    ~PostgresSink() override { finish(); }

    // At the start: the local file, the database's schema (when it answers),
    // what waits; the sending thread. False only for a place this program
    // cannot keep records in (no local file, a database of a newer schema).
    bool start(std::string& error) {
        outbox_ = SqliteRecords::open(outboxFile_, true, error);
        if (!outbox_)
            return false;
        std::string problem;
        bool refused = false;
        const bool reached = ready(problem, refused);
        if (refused) {
            error = problem;
            return false;
        }
        std::vector<SqliteRecords::Waiting> unsent;
        if (!outbox_->unsent(unsent, problem))
            report(problem);
        // Records for another place are said when this server was reached
        // and is not theirs: before that, nobody can tell.
        std::map<std::string, int> elsewhere;
        for (const auto& row : unsent) {
            if (!row.setAside.empty())
                continue;
            if (forThisDatabase(row))
                owed_.insert(row.id);
            else if (reached)
                ++elsewhere[row.place];
        }
        for (const auto& [place, count] : elsewhere)
            report(plural(static_cast<std::size_t>(count), "record") + " in " + outboxFile_ + " wait for " + place +
                   ", not this database (" + db_.place() + "); `dravolt records --waiting` lists them");
        if (!reached && !owed_.empty())
            report(plural(owed_.size(), "record") + " wait in " + outboxFile_ + " for " + db_.place() +
                   "; the database is out of reach: " + problem);
        pending_ = reached && !owed_.empty();
        sender_ = std::thread([this] { sendLoop(); });
        return true;
    }

    bool store(const UnitRecord& record, std::string& message) override {
        message.clear();
        {
            std::lock_guard hold(fileLock_);
            if (!outbox_->store(record, {db_.key(), server_}, message))
                return false;
        }
        std::lock_guard hold(stateLock_);
        pending_ = true;
        wake_.notify_all();
        return true;
    }

    // The last records sent (within the calls' deadlines, at once after a
    // stop request), then what still waits said.
    void finish() override {
        {
            std::lock_guard hold(stateLock_);
            if (!sender_.joinable())
                return;
            closing_ = true;
            wake_.notify_all();
        }
        sender_.join();
        std::vector<SqliteRecords::Waiting> left;
        std::string problem;
        std::lock_guard hold(fileLock_);
        if (!outbox_->waiting({db_.key(), server_}, left, problem))
            report(problem);
        else if (!left.empty())
            report(plural(left.size(), "record") + " wait in " + outboxFile_ + " for " + db_.place() +
                   "; a later run sends them (`dravolt records --waiting` lists them)");
    }

private:
    void report(const std::string& line) {
        if (context_.report)
            context_.report(line);
    }

    bool forThisDatabase(const SqliteRecords::Waiting& row) const {
        return server_.empty() ? row.place == db_.key()
                               : row.server == server_ || (row.server.empty() && row.place == db_.key());
    }

    // Connected, the tables there; false with the reason (`refused`: a
    // database this program must not write to).
    bool ready(std::string& problem, bool& refused) {
        refused = false;
        if (!db_.connect(problem))
            return false;
        {
            std::lock_guard hold(fileLock_);
            server_ = db_.server();
        }
        if (schemaReady_)
            return true;
        long long version = 0;
        if (!db_.run("BEGIN", {}, &problem))
            return false;
        if (!prepareSchema(db_, true, version, refused, problem) || !db_.run("COMMIT", {}, &problem)) {
            db_.run("ROLLBACK");
            return false;
        }
        schemaReady_ = true;
        return true;
    }

    void sendLoop() {
        std::unique_lock hold(stateLock_);
        for (;;) {
            wake_.wait(hold, [this] { return pending_ || closing_; });
            if (!pending_)
                return;
            pending_ = false;
            hold.unlock();
            sendWaiting();
            hold.lock();
        }
    }

    // Every record that waits for this database, oldest first, each marked
    // as soon as the database has it (or has refused it).
    void sendWaiting() {
        std::string problem;
        bool refused = false;
        std::vector<SqliteRecords::Waiting> rows;
        const bool reached = ready(problem, refused);
        {
            std::lock_guard hold(fileLock_);
            if (!outbox_->waiting({db_.key(), server_}, rows, problem)) {
                report(problem);
                return;
            }
            for (const auto& row : rows)
                if (reached && row.server.empty() && !outbox_->claim(row.id, server_, problem))
                    report(problem);
        }
        if (!reached)
            return kept(rows, 0, refused ? problem : "the database is out of reach: " + problem);
        std::size_t sentOwed = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            const Delivery delivery = insertRecord(db_, row.record, problem);
            std::string marked;
            std::lock_guard hold(fileLock_);
            if (delivery == Delivery::Lost) {
                kept(rows, i,
                     stopped() ? "the run was stopped before it was sent" : "the database is out of reach: " + problem);
                break;
            }
            if (delivery == Delivery::Refused) {
                if (!outbox_->setAside(row.id, problem, marked))
                    report(marked);
                report(row.record.port + ": record of unit " + std::to_string(row.record.unit) + " set aside in " +
                       outboxFile_ + ": the database refused it: " + problem);
                owed_.erase(row.id);
                continue;
            }
            if (!outbox_->markSent(row.id, marked))
                report(marked);
            sentOwed += owed_.erase(row.id);
        }
        if (sentOwed > 0)
            report("sent " + plural(sentOwed, "waiting record") + " to " + db_.place());
    }

    // Says, once per record, that the records from `from` on wait in the
    // local file. Called with the file's lock held, or from the sender alone.
    void kept(const std::vector<SqliteRecords::Waiting>& rows, std::size_t from, const std::string& why) {
        if (stopped() && why.rfind("the database", 0) == 0)
            return kept(rows, from, "the run was stopped before it was sent");
        for (std::size_t i = from; i < rows.size(); ++i)
            if (owed_.insert(rows[i].id).second)
                report(rows[i].record.port + ": record of unit " + std::to_string(rows[i].record.unit) + " kept in " +
                       outboxFile_ + "; " + why);
    }

    bool stopped() const { return context_.running && !context_.running->load(); }

    PgConnection db_;  // the sender's, and start()'s before the sender runs
    std::string outboxFile_;
    SinkContext context_;
    std::mutex fileLock_;  // the local file, and server_
    std::unique_ptr<SqliteRecords> outbox_;
    std::string server_;  // what the server said it is, once reached
    bool schemaReady_ = false;
    std::set<long long> owed_;  // the sender's: records said to wait (or waiting at the start)
    std::mutex stateLock_;
    std::condition_variable wake_;
    bool pending_ = false;  // records were stored since the sender last looked
    bool closing_ = false;
    std::thread sender_;
};

}  // namespace

std::unique_ptr<RecordSink> openPostgresSink(const std::string& url, const std::string& outboxFile, SinkContext context,
                                             std::string& error) {
    std::string problem;
    if (!readPgPlace(url, problem)) {
        error = maskedPlace(url) + ": not a PostgreSQL connection URL: " + problem;
        return nullptr;
    }
    auto sink = std::make_unique<PostgresSink>(url, outboxFile, std::move(context));
    if (!sink->start(error))
        return nullptr;
    return sink;
}

bool listPostgres(const std::string& url, const RecordFilter& filter, std::vector<UnitRecord>& records,
                  std::string& error) {
    std::string problem;
    if (!readPgPlace(url, problem)) {
        error = maskedPlace(url) + ": not a PostgreSQL connection URL: " + problem;
        return false;
    }
    PgConnection db(url);
    if (!db.connect(problem)) {
        error = db.place() + ": the database is out of reach: " + problem;
        return false;
    }
    // One snapshot for the units and their steps.
    long long version = 0;
    bool refused = false;
    if (!db.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, &problem) ||
        !prepareSchema(db, false, version, refused, problem)) {
        error = refused ? problem : db.place() + ": " + problem;
        return false;
    }
    if (version == 0)
        return true;  // no tables yet: no records
    const std::vector<Field> values{filter.since, filter.serial, filter.failedOnly ? "1" : "0"};
    const std::string condition = filterCondition(kPostgresDialect);
    const PgAnswer units = db.exec("SELECT id, " + unitSelectList(kPostgresDialect, version, false) +
                                       " FROM units WHERE " + condition + " ORDER BY started, id",
                                   values);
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
    std::unordered_map<std::string, std::size_t> byId;  // a unit's id: its place in `records`
    for (const auto& row : units.rows) {
        byId[row[0].value_or("")] = records.size();
        records.push_back(unitFromFields(std::vector<Field>(row.begin() + 1, row.end())));
    }
    for (const auto& row : steps.rows)
        if (auto unit = byId.find(row[0].value_or("")); unit != byId.end())
            records[unit->second].steps.push_back(stepFromFields(std::vector<Field>(row.begin() + 1, row.end())));
    db.run("COMMIT");
    return true;
}

}  // namespace dravolt::records
