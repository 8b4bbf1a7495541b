#include "records/Outbox.h"

#include "records/SqliteRecords.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace dravolt::records {

namespace {

std::string plural(std::size_t count, const std::string& one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

class Outbox final : public RecordSink {
public:
    Outbox(std::string file, std::unique_ptr<RecordTarget> target, SinkContext context)
        : file_(std::move(file)), target_(std::move(target)), context_(std::move(context)) {}
    ~Outbox() override { finish(); }

    // At the start: the local file, the target (when it answers), what
    // waits; the sending thread. False only for a place this program cannot
    // keep records in (no local file, a target that refuses).
    bool start(std::string& error) {
        outbox_ = SqliteRecords::open(file_, true, error);
        if (!outbox_)
            return false;
        std::string problem;
        const Reach reach = ready(problem);
        if (reach == Reach::Refused) {
            error = problem;
            return false;
        }
        const bool reached = reach == Reach::Ready;
        std::vector<SqliteRecords::Waiting> unsent;
        if (!outbox_->unsent(unsent, problem))
            report(problem);
        // Records for another place are said when this target was reached
        // and is not theirs: before that, nobody can tell.
        std::map<std::string, int> elsewhere;
        for (const auto& row : unsent) {
            if (!row.setAside.empty())
                continue;
            if (forThisTarget(row))
                owed_.insert(row.id);
            else if (reached)
                ++elsewhere[row.place];
        }
        for (const auto& [place, count] : elsewhere)
            report(plural(static_cast<std::size_t>(count), "record") + " in " + file_ + " wait for " + place +
                   ", not this database (" + target_->place() + "); `dravolt records --waiting` lists them");
        if (!reached && !owed_.empty())
            report(plural(owed_.size(), "record") + " wait in " + file_ + " for " + target_->place() +
                   "; the database is out of reach: " + problem);
        pending_ = reached && !owed_.empty();
        sender_ = std::thread([this] { sendLoop(); });
        return true;
    }

    bool store(const UnitRecord& record, std::string& message) override {
        message.clear();
        {
            std::lock_guard hold(fileLock_);
            if (!outbox_->store(record, {target_->key(), server_}, message))
                return false;
        }
        std::lock_guard hold(stateLock_);
        pending_ = true;
        wake_.notify_all();
        return true;
    }

    // From the local file, where the records are committed first: a number
    // never waits for the shared database.
    bool takeUnitNumber(const std::string& host, int& number, std::string& message) override {
        std::lock_guard hold(fileLock_);
        message.clear();
        return outbox_->takeUnitNumber(host, number, message);
    }

    // The last records sent (within the target's deadlines, at once after a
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
        if (!outbox_->waiting({target_->key(), server_}, left, problem))
            report(problem);
        else if (!left.empty())
            report(plural(left.size(), "record") + " wait in " + file_ + " for " + target_->place() +
                   "; a later run sends them (`dravolt records --waiting` lists them)");
    }

private:
    void report(const std::string& line) {
        if (context_.report)
            context_.report(line);
    }

    bool forThisTarget(const SqliteRecords::Waiting& row) const {
        return server_.empty() ? row.place == target_->key()
                               : row.server == server_ || (row.server.empty() && row.place == target_->key());
    }

    // The target reached, and what it says it is kept for the marks.
    Reach ready(std::string& problem) {
        const Reach reach = target_->reach(problem);
        std::lock_guard hold(fileLock_);
        server_ = target_->server();
        return reach;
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

    // Every record that waits for this target, oldest first, each marked as
    // soon as the target has it (or has refused it).
    void sendWaiting() {
        std::string problem;
        std::vector<SqliteRecords::Waiting> rows;
        const Reach reach = ready(problem);
        const bool reached = reach == Reach::Ready;
        {
            std::lock_guard hold(fileLock_);
            if (!outbox_->waiting({target_->key(), server_}, rows, problem)) {
                report(problem);
                return;
            }
            for (const auto& row : rows)
                if (reached && row.server.empty() && !outbox_->claim(row.id, server_, problem))
                    report(problem);
        }
        if (!reached)
            return kept(rows, 0, reach == Reach::Refused ? problem : "the database is out of reach: " + problem);
        std::size_t sentOwed = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            const Delivery delivery = target_->send(row.record, problem);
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
                       file_ + ": the database refused it: " + problem);
                owed_.erase(row.id);
                continue;
            }
            if (!outbox_->markSent(row.id, marked))
                report(marked);
            sentOwed += owed_.erase(row.id);
        }
        if (sentOwed > 0)
            report("sent " + plural(sentOwed, "waiting record") + " to " + target_->place());
    }

    // Says, once per record, that the records from `from` on wait in the
    // local file. Called with the file's lock held, or from the sender alone.
    void kept(const std::vector<SqliteRecords::Waiting>& rows, std::size_t from, const std::string& why) {
        if (stopped() && why.rfind("the database", 0) == 0)
            return kept(rows, from, "the run was stopped before it was sent");
        for (std::size_t i = from; i < rows.size(); ++i)
            if (owed_.insert(rows[i].id).second)
                report(rows[i].record.port + ": record of unit " + std::to_string(rows[i].record.unit) + " kept in " +
                       file_ + "; " + why);
    }

    bool stopped() const { return context_.running && !context_.running->load(); }

    std::string file_;
    std::unique_ptr<RecordTarget> target_;  // the sender's, and start()'s before the sender runs
    SinkContext context_;
    std::mutex fileLock_;  // the local file, and server_
    std::unique_ptr<SqliteRecords> outbox_;
    std::string server_;        // what the target said it is, once reached
    std::set<long long> owed_;  // the sender's: records said to wait (or waiting at the start)
    std::mutex stateLock_;
    std::condition_variable wake_;
    bool pending_ = false;  // records were stored since the sender last looked
    bool closing_ = false;
    std::thread sender_;
};

}  // namespace

std::unique_ptr<RecordSink> openOutbox(const std::string& file, std::unique_ptr<RecordTarget> target,
                                       SinkContext context, std::string& error) {
    auto outbox = std::make_unique<Outbox>(file, std::move(target), std::move(context));
    if (!outbox->start(error))
        return nullptr;
    return outbox;
}

}  // namespace dravolt::records
