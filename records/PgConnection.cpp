/*
 * Runs SQL statements on one libpq connection through its asynchronous calls, with waitSocket()
 * polling the socket between their steps. connect() has to succeed before exec(), since exec()
 * reports a lost connection and does not make a new one. On the first connection, connect() itself
 * uses exec() to ask the server who it is. exec() sends, flushes and reads results until libpq has
 * no more, and sorts the outcome into Done, Refused or Lost. When a wait or a send fails, conn_ is
 * dropped, and lost() and the next connect() go by that.
 */
#include "records/PgConnection.h"

#include "records/RecordSink.h"

#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <poll.h>

namespace dravolt::records {

namespace {

// A wait is cut in slices this long, so that a stop request is seen soon.
constexpr int kSliceMs = 50;

// The steady clock keeps a deadline in place when the system time is set.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// libpq's texts span lines and end in one: one line of it.
std::string oneLine(const std::string& text) {
    // A blank is noted and written just before the next visible character, so runs shrink to one
    // space and none is left at either end: "ERROR:  no\n table\n" becomes "ERROR: no table".
    std::string line;
    bool blank = false;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            blank = !line.empty();
            continue;
        }
        if (blank)
            line += ' ';
        blank = false;
        line += c;
    }
    return line;
}

// SQLSTATE classes of errors that pass (08 connection, 40 transaction
// rollback, 53 insufficient resources, 57 operator intervention, 58 system
// error): the statement is tried again later, not refused.
bool passingError(const char* state) {
    // An error without an SQLSTATE is not the server's verdict on the statement, so it counts as
    // passing. With a code, the first two characters decide: 40001 passes, 23505 (a duplicate key)
    // does not.
    if (!state)
        return true;
    const std::string cls(state, 2);
    return cls == "08" || cls == "40" || cls == "53" || cls == "57" || cls == "58";
}

}  // namespace

bool readPgPlace(const std::string& url, std::string& problem) {
    // libpq ends a URL's user and password at the first '/' or '@': one
    // written there unencoded would be read as a host or a port (and shown
    // in its messages). Everything before the last '@' is user and password.
    if (const std::size_t scheme = url.find("://"); isDatabaseUrl(url) && scheme != std::string::npos) {
        const std::size_t at = url.rfind('@');
        if (at != std::string::npos && at > scheme + 3 &&
            url.substr(scheme + 3, at - scheme - 3).find_first_of("/@") != std::string::npos) {
            problem = "a '/' or '@' in the user name or password must be written %2F or %40";
            return false;
        }
    }
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &message);
    if (options) {
        PQconninfoFree(options);
        return true;
    }
    // The parser's message is copied before it is freed; it is null when there was no memory for
    // one.
    std::string text = message ? message : "out of memory";
    PQfreemem(message);
    problem = oneLine(maskedPlaceText(url, text));
    return false;
}

PgConnection::PgConnection(std::string url, const std::atomic<bool>* running)
    : url_(std::move(url)), place_(maskedPlace(url_)), running_(running) {
    // The parser fills in no defaults, so parts the URL leaves out stay empty. A host name wins
    // over hostaddr, and the password is copied to none of these. connect_timeout=5 makes callMs_
    // 5000; zero or a negative number keeps the default of 10000.
    std::string user, host, port, dbname;
    if (PQconninfoOption* options = PQconninfoParse(url_.c_str(), nullptr)) {
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            const std::string keyword = o->keyword, value = o->val ? o->val : "";
            if (keyword == "user")
                user = value;
            else if (keyword == "host" || (keyword == "hostaddr" && host.empty()))
                host = value;
            else if (keyword == "port")
                port = value;
            else if (keyword == "dbname")
                dbname = value;
            else if (keyword == "connect_timeout" && !value.empty() && std::atoi(value.c_str()) > 0)
                callMs_ = std::atoi(value.c_str()) * 1000;
        }
        PQconninfoFree(options);
    }
    key_ = "postgresql://" + (user.empty() ? "" : user + "@") + host + (port.empty() ? "" : ":" + port) + "/" + dbname;
}

PgConnection::~PgConnection() { drop(); }

// The null pointer marks the connection as lost and makes a second drop() harmless.
void PgConnection::drop() {
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

// Tells what libpq has noticed so far and asks nothing over the network: a silent, dead peer shows
// once a call has failed.
bool PgConnection::lost() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

// Counted anew for each call: a first connect() has one span for the handshake and another for its
// identity query.
long long PgConnection::deadlineFromNow() const { return nowMs() + callMs_; }

std::string PgConnection::masked(const std::string& text) const { return oneLine(maskedPlaceText(url_, text)); }

// Has to be called before drop(): the text belongs to conn_, and a null conn_ is taken for libpq's
// failure to allocate one.
std::string PgConnection::lastError() const {
    const std::string text = masked(conn_ ? PQerrorMessage(conn_) : "out of memory");
    return text.empty() ? "no reason given" : text;
}

// The stop flag and the deadline are looked at again after each slice: with 120 ms left, a silent
// socket is polled for about 50, 50 and 20 ms. Ready may also mean an error or hang-up, which is
// left to the caller's next libpq call to report.
PgConnection::Wait PgConnection::waitSocket(bool forWriting, long long deadlineMs) {
    for (;;) {
        if (running_ && !running_->load())
            return Wait::Stopped;
        const long long left = deadlineMs - nowMs();
        if (left <= 0)
            return Wait::TimedOut;
        // The socket is asked for each time, as libpq may change it while connecting. poll()
        // ignores a negative descriptor and would merely sit out the time, hence the check.
        pollfd fd{PQsocket(conn_), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
        if (fd.fd < 0)
            return Wait::Failed;
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, kSliceMs)));
        if (ready > 0)
            return Wait::Ready;
        // A signal that interrupts poll() is no failure: the loop goes round and checks the stop
        // flag and the deadline.
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

bool PgConnection::connect(std::string& problem) {
    if (!lost())
        return true;
    drop();
    // The URL is the dbname, expanded: its own keywords all count.
    const char* keywords[] = {"dbname", nullptr};
    const char* values[] = {url_.c_str(), nullptr};
    conn_ = PQconnectStartParams(keywords, values, 1);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        problem = lastError();
        drop();
        return false;
    }
    const long long deadline = deadlineFromNow();
    // libpq wants the first wait to be for writing, as if PQconnectPoll had just asked for it; its
    // later answers choose the direction.
    for (PostgresPollingStatusType status = PGRES_POLLING_WRITING;;) {
        if (status == PGRES_POLLING_OK)
            break;
        if (status == PGRES_POLLING_FAILED) {
            problem = lastError();
            drop();
            return false;
        }
        const Wait wait = waitSocket(status == PGRES_POLLING_WRITING, deadline);
        if (wait == Wait::TimedOut || wait == Wait::Stopped) {
            problem = wait == Wait::Stopped ? "stopped while connecting"
                                            : "no connection within " + std::to_string(callMs_ / 1000) + " s";
            drop();
            return false;
        }
        status = PQconnectPoll(conn_);
    }
    // From here on PQflush may return with data still unsent, which exec()'s flush loop relies on
    // to keep its deadline.
    PQsetnonblocking(conn_, 1);
    // The server's notices (a table that already exists) are not ours to print.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // server_ outlives drop(), so a reconnection skips this query. On failure the connection has
    // to go: if it were kept, the next connect() would return at once and leave server_ empty.
    if (server_.empty()) {
        const PgAnswer who = exec(
            "SELECT system_identifier::text || '/' || current_database() FROM pg_control_system()");
        if (!who.done()) {
            problem = who.problem;
            drop();
            return false;
        }
        server_ = "postgresql system " + who.value();
    }
    return true;
}

// Does not reconnect by itself, as a new connection would lack the transaction an earlier BEGIN
// opened. The answer starts out as Lost and becomes Done only after the statement is fully sent.
PgAnswer PgConnection::exec(const std::string& sql, const std::vector<Field>& values) {
    PgAnswer answer;
    if (lost()) {
        answer.problem = "the connection was lost";
        return answer;
    }
    // These point into `values`. A null pointer is sent as SQL NULL, which is not the same as an
    // empty text.
    std::vector<const char*> params;
    for (const Field& value : values)
        params.push_back(value ? value->c_str() : nullptr);
    // One deadline covers sending, flushing and reading all results.
    const long long deadline = deadlineFromNow();
    auto giveUp = [&](Wait wait) {
        answer.outcome = PgAnswer::Outcome::Lost;
        answer.problem = wait == Wait::Stopped    ? "stopped while waiting for the database"
                         : wait == Wait::TimedOut ? "no answer within " + std::to_string(callMs_ / 1000) + " s"
                                                  : lastError();
        drop();
        return answer;
    };
    if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(), nullptr,
                           nullptr, 0))
        return giveUp(Wait::Failed);
    // PQflush gives 1 while data is unsent, 0 when all of it is out and -1 on an error.
    for (int flushed; (flushed = PQflush(conn_)) != 0;) {
        if (flushed < 0)
            return giveUp(Wait::Failed);
        if (const Wait wait = waitSocket(true, deadline); wait != Wait::Ready)
            return giveUp(wait);
        if (!PQconsumeInput(conn_))
            return giveUp(Wait::Failed);
    }
    answer.outcome = PgAnswer::Outcome::Done;
    for (;;) {
        // PQgetResult would block while libpq is busy, with no regard to the deadline, so the
        // input is gathered first.
        while (PQisBusy(conn_)) {
            if (const Wait wait = waitSocket(false, deadline); wait != Wait::Ready)
                return giveUp(wait);
            if (!PQconsumeInput(conn_))
                return giveUp(Wait::Failed);
        }
        // Results are read up to the null one even after an error: until then libpq accepts no new
        // statement on this connection.
        PGresult* result = PQgetResult(conn_);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(result); ++row) {
                // PQgetvalue gives an empty text for NULL too, so PQgetisnull decides whether the
                // Field stays unset.
                std::vector<Field> fields;
                for (int column = 0; column < PQnfields(result); ++column)
                    fields.push_back(
                        PQgetisnull(result, row, column)
                            ? Field()
                            : Field(std::string(PQgetvalue(result, row, column),
                                                static_cast<std::size_t>(PQgetlength(result, row, column)))));
                answer.rows.push_back(std::move(fields));
            }
        } else if (status != PGRES_COMMAND_OK && answer.done()) {
            // The first error is the one kept, as done() is false afterwards. 57P01 (the server is
            // shutting down) gives Lost, 23505 gives Refused.
            const bool passes = passingError(PQresultErrorField(result, PG_DIAG_SQLSTATE)) || lost();
            answer.outcome = passes ? PgAnswer::Outcome::Lost : PgAnswer::Outcome::Refused;
            answer.problem = masked(PQresultErrorMessage(result));
            if (answer.problem.empty())
                answer.problem = lastError();
        }
        PQclear(result);
    }
    // A connection that broke while the last results came in turns Done into Lost, so that the
    // caller does not count on the statement.
    if (lost() && answer.done()) {
        answer.outcome = PgAnswer::Outcome::Lost;
        answer.problem = lastError();
    }
    return answer;
}

// `problem` is written on failure alone; a caller that passes none, as for ROLLBACK, keeps the
// reason it already holds.
bool PgConnection::run(const std::string& sql, const std::vector<Field>& values, std::string* problem) {
    const PgAnswer answer = exec(sql, values);
    if (!answer.done() && problem)
        *problem = answer.problem;
    return answer.done();
}

}  // namespace dravolt::records
