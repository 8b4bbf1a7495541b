#pragma once
// The outbox: a RecordSink that commits every record in the local SQLite
// file first, marked as waiting for its target, and sends it from there on
// a thread of its own: no server, network or kill can lose it, and no port
// waits for the target. The thread sends what waits at the start and after
// each record, oldest first, and marks each one sent as soon as the target
// has it. A record waits for the target as its place is named until the
// target was reached, and from then on for what the target says it is, so
// that a later run that names the same place another way still sends it.
// A record the target refuses is set aside in the file with the reason and
// holds back no other.

#include "records/RecordSink.h"

#include <memory>
#include <string>

namespace dravolt::records {

// What became of a record sent to a target.
enum class Delivery {
    Sent,
    AlreadyThere,  // the same record was there (sent before, its mark lost): left as it is
    Refused,       // the target will not take it (another record holds its identifier, a value it refuses)
    Lost,          // no answer, out of time or stopped: it is to be sent again
};

// Whether a target can take records now.
enum class Reach {
    Ready,
    OutOfReach,  // not now: records wait
    Refused,     // never: a place this program must not write to (none of ours, a newer schema)
};

// A shared place the outbox sends to. Used by the outbox's start, then by
// its sending thread alone.
class RecordTarget {
public:
    virtual ~RecordTarget() = default;
    // The place as it may be shown (no password).
    virtual const std::string& place() const = 0;
    // The place as its name gives it (no password): what a record waits for
    // until the target was reached.
    virtual const std::string& key() const = 0;
    // What the target said it is once reached; empty until then.
    virtual const std::string& server() const = 0;
    // Reached and ready for records (its tables made or brought up), else
    // the reason in `problem`.
    virtual Reach reach(std::string& problem) = 0;
    // Writes the record whole or not at all; the reason in `problem` unless
    // Sent or AlreadyThere.
    virtual Delivery send(const UnitRecord& record, std::string& problem) = 0;
};

// The outbox in the SQLite file `file` (made when missing) for `target`,
// its sending thread started. Null with one line in `error` when the file
// cannot be used or the target refuses (Reach::Refused); a target out of
// reach is no failure: what is stored waits in the file, said through
// `context`.
std::unique_ptr<RecordSink> openOutbox(const std::string& file, std::unique_ptr<RecordTarget> target,
                                       SinkContext context, std::string& error);

}  // namespace dravolt::records
