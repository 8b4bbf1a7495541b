#pragma once
// The records in a PostgreSQL database that a whole line shares: the same
// tables as the SQLite file (records/RecordSchema.h), made when missing.
//
// A record whose database is out of reach (or refuses it) when its unit ends
// waits in the local SQLite file, marked with the database it is for (user,
// host, port and database name, never the password); it is
// sent at the sink's start and before each later record, oldest first. A
// unit is one row in the database however often it was sent: the insert
// does nothing for a unit whose (host, port, started) is already there, so a
// record sent, whose mark was lost (the program killed just after), is not
// written twice.
//
// The password of a URL is never shown: every text names the database by
// its masked URL (maskedPlace), and a server's message is masked too.

#include "records/RecordSink.h"

#include <memory>
#include <string>
#include <vector>

namespace dravolt::records {

std::unique_ptr<RecordSink> openPostgresSink(const std::string& url, const std::string& outboxFile, std::string& error);

bool listPostgres(const std::string& url, const RecordFilter& filter, std::vector<UnitRecord>& records,
                  std::string& error);

}  // namespace dravolt::records
