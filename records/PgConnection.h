#pragma once
// One connection to a PostgreSQL database, every call on it bounded in time:
// the connection attempt, each statement sent, each answer awaited. libpq's
// asynchronous calls are waited for with poll() on the connection's socket,
// so a server that stops answering (a network that drops packets, a proxy
// that stops forwarding) costs at most the deadline, and a stop request
// (Ctrl-C, SIGTERM) ends the wait at once. connect_timeout alone covers
// only the attempt to connect, never a quiet connection already made.
//
// A call that ran out of time, or was stopped, leaves the connection in a
// state nobody can know: it is dropped, and made again at the next call.

#include "records/RecordSchema.h"

#include <atomic>
#include <string>
#include <vector>

struct pg_conn;

namespace dravolt::records {

// How long one call may take when the URL does not say (its
// connect_timeout, in seconds, sets the deadline of every call).
inline constexpr int kDefaultCallSeconds = 10;

// A statement's outcome: rows, or why not.
struct PgAnswer {
    enum class Outcome {
        Done,     // the server carried it out
        Refused,  // the server answered with an error about the statement or its values
        Lost,     // no answer: out of reach, out of time, stopped, or an error that may pass (shutdown, no room)
    };
    Outcome outcome = Outcome::Lost;
    std::string problem;  // one line, the password masked; empty when done
    std::vector<std::vector<Field>> rows;

    bool done() const { return outcome == Outcome::Done; }
    // The first value of the first row, or "".
    std::string value() const { return rows.empty() || rows[0].empty() ? "" : rows[0][0].value_or(""); }
};

class PgConnection {
public:
    // `url` as the user gave it (a URL or a conninfo string); `running`,
    // when given, is watched during every wait: false ends it.
    explicit PgConnection(std::string url, const std::atomic<bool>* running = nullptr);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // The database as it may be shown: the URL with its password masked.
    const std::string& place() const { return place_; }
    // User, host, port and database name as the URL names them (no
    // password), for a record that waits while the server was never reached.
    const std::string& key() const { return key_; }
    // What the server says it is: its system identifier and the database's
    // name; empty until connected once.
    const std::string& server() const { return server_; }

    // Connected (made again when lost), or false with the reason.
    bool connect(std::string& problem);
    bool lost() const;
    void drop();

    // The statement with `values` bound as $1, $2, ... (texts, never pasted
    // into the statement).
    PgAnswer exec(const std::string& sql, const std::vector<Field>& values = {});
    bool run(const std::string& sql, const std::vector<Field>& values = {}, std::string* problem = nullptr);

    // `text` with every form of this URL's password masked.
    std::string masked(const std::string& text) const;

private:
    enum class Wait { Ready, TimedOut, Stopped, Failed };
    Wait waitSocket(bool forWriting, long long deadlineMs);
    std::string lastError() const;
    long long deadlineFromNow() const;

    std::string url_;
    std::string place_;
    std::string key_;
    std::string server_;
    std::vector<std::string> secrets_;  // the password as parsed and as written in the URL
    int callMs_ = kDefaultCallSeconds * 1000;
    const std::atomic<bool>* running_;
    pg_conn* conn_ = nullptr;
};

// libpq's reading of `url` (a URL or conninfo string): false with its reason
// (the password masked) when it cannot read it.
bool readPgPlace(const std::string& url, std::string& problem);

}  // namespace dravolt::records
