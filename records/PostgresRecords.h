#pragma once
// The records in a PostgreSQL database that a whole line shares: the same
// tables as the SQLite file (records/RecordSchema.h), made when missing and
// brought up from an older version.
//
// A unit's record is committed in the local SQLite file first, marked as
// waiting for the database, and sent from there on the sink's own thread:
// no server, network or kill can lose it, and no port waits for the
// database. The thread sends what waits at the sink's start and after each
// record, oldest first, and marks each one sent as soon as the database has
// it. A record waits for the database as the URL names it until the server
// was reached, and from then on for what the server says it is (its system
// identifier and the database's name), so that a later run that names the
// same database another way (localhost for 127.0.0.1, the user from
// PGUSER) still sends it. A record the database refuses is set aside in the
// file with the reason and holds back no other. A unit is one row however
// often it was sent: its identifier is unique there, so a record sent whose
// mark was lost (the program killed just after) is not written twice, and a
// different record with the same identifier is refused, said.
//
// The password of a URL is never shown: every text names the database by
// its masked URL (maskedPlace), and libpq's and the server's messages are
// masked too.

#include "records/RecordSink.h"

#include <memory>
#include <string>
#include <vector>

namespace dravolt::records {

std::unique_ptr<RecordSink> openPostgresSink(const std::string& url, const std::string& outboxFile, SinkContext context,
                                             std::string& error);

bool listPostgres(const std::string& url, const RecordFilter& filter, std::vector<UnitRecord>& records,
                  std::string& error);

}  // namespace dravolt::records
