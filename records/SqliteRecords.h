#pragma once
// The records in an SQLite file: one station PC's records, and the outbox
// of records that wait for a shared database out of reach.
//
// Several station processes on one PC write one file: the file is kept in
// write-ahead-log mode, so readers never block the writer, and a writer that
// finds the file locked waits (a busy time-out) instead of failing. Each unit
// is written in one transaction (BEGIN IMMEDIATE: the write lock is taken at
// the start, so two writers never deadlock upgrading a read lock).
// synchronous=FULL: in WAL mode a commit then returns only after the log was
// synced to disk, so a committed record survives a power loss too, not only
// a crash of the program (NORMAL would keep it through a crash of the program
// but may lose the last commits on a power loss). The price, one sync per
// unit, is nothing beside a unit's minute on the line.

#include "records/RecordSink.h"
#include "records/RecordSchema.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace dravolt::records {

class SqliteRecords {
public:
    // Opens `path` for storing (made, with its tables, when missing) or, with
    // `forWriting` false, for reading only (a missing file is an error). Null
    // with one line in `error`; a file of a newer schema is refused before
    // anything in it is changed.
    static std::unique_ptr<SqliteRecords> open(const std::string& path, bool forWriting, std::string& error);
    ~SqliteRecords();
    SqliteRecords(const SqliteRecords&) = delete;
    SqliteRecords& operator=(const SqliteRecords&) = delete;

    // Where a record waits to be sent: the database as its URL names it
    // (without the password) and, once that server was reached, what it
    // said it is. An empty place: the record waits for nothing.
    struct OutboxMark {
        std::string place;
        std::string server;
    };

    // Writes the record and its steps in one transaction, marked as waiting
    // for `waitingFor`. False with one line in `error`, nothing written (also
    // for a record without an identifier).
    bool store(const UnitRecord& record, const OutboxMark& waitingFor, std::string& error);
    // The next unit number of the station PC `host` (RecordSink::takeUnitNumber),
    // taken under the file's write lock: two ports, or two processes, never
    // get the same.
    bool takeUnitNumber(const std::string& host, int& number, std::string& error);
    bool list(const RecordFilter& filter, std::vector<UnitRecord>& records, std::string& error);
    // The rows of a query that reads the tables (`values` bound from
    // placeholder 1 on); none for a file without tables yet.
    bool query(const std::string& sql, const std::vector<Field>& values, std::vector<std::vector<Field>>& rows,
               std::string& error);

    struct Waiting {
        long long id = 0;
        UnitRecord record;
        std::string place;     // the database it waits for
        std::string server;    // what that server said it is; empty when never reached
        std::string setAside;  // why the database refused it; empty while it is still to be sent
    };
    // The records to send to the database `target` names, oldest first: the
    // ones marked with its server, and the ones marked with its place before
    // any server was reached; with no server in `target` (not reached yet)
    // all that are marked with its place. Set-aside records are not among
    // them.
    bool waiting(const OutboxMark& target, std::vector<Waiting>& records, std::string& error);
    // Every record not yet sent, set aside or not, oldest first.
    bool unsent(std::vector<Waiting>& records, std::string& error);
    // The record has reached its database.
    bool markSent(long long id, std::string& error);
    // The record waits for `server` (its place's server, now reached).
    bool claim(long long id, const std::string& server, std::string& error);
    // The database refused the record: it waits no more, kept with the reason.
    bool setAside(long long id, const std::string& reason, std::string& error);

    const std::string& path() const { return path_; }

private:
    SqliteRecords(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    bool prepareSchema(bool forWriting, std::string& error);
    bool readSchemaVersion(long long& version, std::string& error);
    bool useWriteAheadLog();
    bool readSteps(long long id, UnitRecord& record, std::string& error);
    bool select(const std::string& where, const std::vector<Field>& values, std::vector<Waiting>& rows,
                std::string& error);
    bool update(const char* sql, long long id, const Field& value, std::string& error);
    std::string failure(const char* what) const;

    sqlite3* db_;
    std::string path_;
    long long version_ = 0;  // the schema's version the file holds (0: no tables yet)
};

}  // namespace dravolt::records
