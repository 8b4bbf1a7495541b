#pragma once
// The records in a PostgreSQL database that a whole line shares: the same
// tables as the SQLite file (records/RecordSchema.h), made when missing and
// brought up from an older version.
//
// It is the outbox's target (records/Outbox.h): a record is committed in
// the local file first and sent from there. A record waits for the database
// as the URL names it until the server was reached, and from then on for
// what the server says it is (its system identifier and the database's
// name), so that a later run that names the same database another way
// (localhost for 127.0.0.1, the user from PGUSER) still sends it. A unit is
// one row however often it was sent: its identifier is unique there, so a
// record sent whose mark was lost (the program killed just after) is not
// written twice, and a different record with the same identifier is
// refused, said.
//
// The password of a URL is never shown: every text names the database by
// its masked URL (maskedPlace), and libpq's and the server's messages are
// masked too.

#include "records/Outbox.h"
#include "records/RecordSchema.h"
#include "records/RecordSink.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace dravolt::records {

// The database `url` names as a target, not yet connected (`running`, when
// given, ends every wait at its fall); null with one line in `error` when
// libpq cannot read the URL.
std::unique_ptr<RecordTarget> openPostgresTarget(const std::string& url, const std::atomic<bool>* running,
                                                 std::string& error);

bool listPostgres(const std::string& url, const RecordFilter& filter, std::vector<UnitRecord>& records,
                  std::string& error);

// The rows of a query that reads the tables (`values` bound as $1, $2, ...);
// none for a database without tables yet.
bool queryPostgres(const std::string& url, const std::string& sql, const std::vector<Field>& values,
                   std::vector<std::vector<Field>>& rows, std::string& error);

}  // namespace dravolt::records
