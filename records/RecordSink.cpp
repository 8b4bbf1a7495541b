#include "records/RecordSink.h"

#include "records/SqliteRecords.h"
#ifdef DRAVOLT_RECORDS_POSTGRES
#include "records/PostgresRecords.h"
#endif

#include <cctype>
#include <mutex>
#include <regex>

namespace dravolt {

namespace {

// Keeps records in the SQLite file it opened.
class SqliteSink final : public RecordSink {
public:
    explicit SqliteSink(std::unique_ptr<records::SqliteRecords> file) : file_(std::move(file)) {}
    bool store(const UnitRecord& record, std::string& message) override {
        std::lock_guard lock(mutex_);
        message.clear();
        return file_->store(record, "", message);
    }

private:
    std::mutex mutex_;  // the stations of several ports store through one sink (one connection)
    std::unique_ptr<records::SqliteRecords> file_;
};

#ifndef DRAVOLT_RECORDS_POSTGRES
std::string withoutPostgres(const std::string& where) {
    return maskedPlace(where) + ": this dravolt was built without PostgreSQL; name an SQLite records file instead";
}
#endif

bool isDigits(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

int numberAt(const std::string& text, std::size_t at, std::size_t count) { return std::stoi(text.substr(at, count)); }

}  // namespace

bool isDatabaseUrl(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::string maskedPlace(const std::string& where) {
    if (!isDatabaseUrl(where))
        return where;
    std::string masked = where;
    // user:PASSWORD@ in the authority (the part before the first '/' after "://")
    const std::size_t authority = masked.find("://") + 3;
    const std::size_t authorityEnd = std::min(masked.find_first_of("/?", authority), masked.size());
    const std::size_t at = masked.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = masked.find(':', authority);
        if (colon < at)
            masked.replace(colon + 1, at - colon - 1, "***");
    }
    // password=... among the parameters
    static const std::regex kPasswordParameter("([?&]password=)[^&]*", std::regex::icase);
    return std::regex_replace(masked, kPasswordParameter, "$1***");
}

bool parseRecordsDate(const std::string& text, std::string& normalized) {
    std::string t = text;
    if (!t.empty() && (t.back() == 'Z' || t.back() == 'z'))
        t.pop_back();
    if (t.size() < 10 || !isDigits(t, 0, 4) || t[4] != '-' || !isDigits(t, 5, 2) || t[7] != '-' || !isDigits(t, 8, 2))
        return false;
    const int year = numberAt(t, 0, 4), month = numberAt(t, 5, 2), day = numberAt(t, 8, 2);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    if (t.size() > 10) {
        // THH:MM, then :SS, then .fraction
        if ((t[10] != 'T' && t[10] != 't') || !isDigits(t, 11, 2) || t.size() < 16 || t[13] != ':' ||
            !isDigits(t, 14, 2) || numberAt(t, 11, 2) > 23 || numberAt(t, 14, 2) > 59)
            return false;
        if (t.size() > 16) {
            if (t[16] != ':' || !isDigits(t, 17, 2) || numberAt(t, 17, 2) > 59)
                return false;
            if (t.size() > 19 && (t[19] != '.' || t.size() == 20 || !isDigits(t, 20, t.size() - 20)))
                return false;
        }
        t[10] = 'T';
    } else if (text.size() != 10) {
        return false;  // a "Z" after a date without a time
    }
    // The records' times are "YYYY-MM-DDTHH:MM:SS.mmmZ": a shorter prefix of
    // that form compares as the start of its minute or day.
    normalized = t;
    return true;
}

std::unique_ptr<RecordSink> openRecordSink(const std::string& where, std::string& error) {
    error.clear();
    if (isDatabaseUrl(where)) {
#ifdef DRAVOLT_RECORDS_POSTGRES
        return records::openPostgresSink(where, kDefaultRecordsFile, error);
#else
        error = withoutPostgres(where);
        return nullptr;
#endif
    }
    if (where.empty()) {
        error = "no records file named";
        return nullptr;
    }
    auto file = records::SqliteRecords::open(where, true, error);
    if (!file)
        return nullptr;
    return std::make_unique<SqliteSink>(std::move(file));
}

bool listRecords(const std::string& where, const RecordFilter& filter, std::vector<UnitRecord>& records,
                 std::string& error) {
    error.clear();
    if (isDatabaseUrl(where)) {
#ifdef DRAVOLT_RECORDS_POSTGRES
        return records::listPostgres(where, filter, records, error);
#else
        error = withoutPostgres(where);
        return false;
#endif
    }
    auto file = records::SqliteRecords::open(where, false, error);
    return file && file->list(filter, records, error);
}

}  // namespace dravolt
