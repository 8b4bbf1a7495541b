#include "records/RecordSink.h"

#include "records/SqliteRecords.h"
#include "platform/Utf8Path.h"
#ifdef DRAVOLT_RECORDS_POSTGRES
#include "records/PostgresRecords.h"

#include <libpq-fe.h>
#endif

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <mutex>

namespace dravolt {

namespace {

// Keeps records in the SQLite file it opened.
class SqliteSink final : public RecordSink {
public:
    explicit SqliteSink(std::unique_ptr<records::SqliteRecords> file) : file_(std::move(file)) {}
    bool store(const UnitRecord& record, std::string& message) override {
        std::lock_guard lock(mutex_);
        message.clear();
        return file_->store(record, {}, message);
    }
    bool takeUnitNumber(const std::string& host, int& number, std::string& message) override {
        std::lock_guard lock(mutex_);
        message.clear();
        return file_->takeUnitNumber(host, number, message);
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
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return true;
    // A connection string: "keyword=value ..." (libpq's keywords are
    // letters and underscores). A path never starts so; "./a=b" is a file.
    std::size_t at = 0;
    while (at < where.size() && std::isspace(static_cast<unsigned char>(where[at])))
        ++at;
    const std::size_t word = at;
    while (at < where.size() && (std::isalpha(static_cast<unsigned char>(where[at])) || where[at] == '_'))
        ++at;
    while (at < where.size() && std::isspace(static_cast<unsigned char>(where[at])))
        ++at;
    return at > word && at < where.size() && where[at] == '=';
}

namespace {

// The spans of `where` that hold a password as written, [begin, end).
std::vector<std::pair<std::size_t, std::size_t>> passwordSpans(const std::string& where) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const std::size_t scheme = where.find("://");
    const bool url = where.rfind("postgres", 0) == 0 && scheme != std::string::npos;
    if (url) {
        // user:PASSWORD@host: everything between the first ':' of the
        // authority and the last '@' of the text, so that a password holding
        // '/', '?' or '@' unencoded (which libpq then reads otherwise) is
        // hidden whole.
        const std::size_t authority = scheme + 3;
        const std::size_t at = where.rfind('@');
        const std::size_t colon = where.find(':', authority);
        if (at != std::string::npos && at > authority && colon < at)
            spans.emplace_back(colon + 1, at);
        // ?password=... or &password=...
        for (std::size_t p = 0; (p = where.find("password=", p)) != std::string::npos; p += 9)
            if (p > 0 && (where[p - 1] == '?' || where[p - 1] == '&'))
                spans.emplace_back(p + 9, std::min(where.find('&', p), where.size()));
        return spans;
    }
    // password = value, the value bare or in single quotes (backslash escapes)
    for (std::size_t p = 0; (p = where.find("password", p)) != std::string::npos; p += 8) {
        if (p > 0 && !std::isspace(static_cast<unsigned char>(where[p - 1])))
            continue;
        std::size_t v = p + 8;
        while (v < where.size() && std::isspace(static_cast<unsigned char>(where[v])))
            ++v;
        if (v >= where.size() || where[v] != '=')
            continue;
        ++v;
        while (v < where.size() && std::isspace(static_cast<unsigned char>(where[v])))
            ++v;
        std::size_t end = v;
        if (end < where.size() && where[end] == '\'') {
            for (++end; end < where.size() && where[end] != '\''; ++end)
                if (where[end] == '\\')
                    ++end;
            end = std::min(end + 1, where.size());
        } else {
            while (end < where.size() && !std::isspace(static_cast<unsigned char>(where[end])))
                ++end;
        }
        spans.emplace_back(v, end);
    }
    return spans;
}

// Every text that is a password of `where`: as written, and as libpq reads
// it (percent-decoded, unquoted).
std::vector<std::string> passwordsOf(const std::string& where) {
    std::vector<std::string> secrets;
    for (const auto& [begin, end] : passwordSpans(where))
        if (end > begin)
            secrets.push_back(where.substr(begin, end - begin));
#ifdef DRAVOLT_RECORDS_POSTGRES
    // libpq's reading, unless it is a piece of a password as written (a
    // password with an unencoded '@' that libpq cut short): that is masked
    // whole already.
    if (PQconninfoOption* options = PQconninfoParse(where.c_str(), nullptr)) {
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            if (std::string(o->keyword) != "password" || !o->val || !*o->val)
                continue;
            const std::string value = o->val;
            if (std::none_of(secrets.begin(), secrets.end(),
                             [&](const std::string& written) { return written.find(value) != std::string::npos; }))
                secrets.push_back(value);
        }
        PQconninfoFree(options);
    }
#endif
    // The longest first, so that a shorter one inside it leaves no piece.
    std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return secrets;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty())
        return;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

}  // namespace

std::string maskedPlace(const std::string& where) {
    if (!isDatabaseUrl(where))
        return where;
    std::string masked = where;
    auto spans = passwordSpans(where);
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::size_t before = std::string::npos;  // spans may overlap: each masked once, from the back
    for (const auto& [begin, end] : spans) {
        if (end > begin && end <= before) {
            masked.replace(begin, end - begin, "***");
            before = begin;
        }
    }
    for (const std::string& secret : passwordsOf(where))
        if (secret != "***")
            replaceAll(masked, secret, "***");
    return masked;
}

std::string maskedPlaceText(const std::string& where, const std::string& text) {
    std::string masked = text;
    replaceAll(masked, where, maskedPlace(where));
    for (const std::string& secret : passwordsOf(where))
        if (secret != "***")
            replaceAll(masked, secret, "***");
    return masked;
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

namespace {
// A records file to read must be there already: reading never makes one.
bool recordsFileThere(const std::string& path, std::string& error) {
    std::error_code failed;
    const std::filesystem::path file = pathFromUtf8(path);
    if (std::filesystem::exists(file, failed) || failed)
        return true;  // one that cannot be looked at is refused with SQLite's reason
    const std::filesystem::path full = std::filesystem::absolute(file, failed);
    error = (failed ? path : utf8FromPath(full.lexically_normal())) +
            ": no records file here: no station has written records there yet";
    return false;
}
}  // namespace

std::unique_ptr<RecordSink> openRecordSink(const std::string& where, std::string& error, SinkContext context) {
    error.clear();
    if (isDatabaseUrl(where)) {
#ifdef DRAVOLT_RECORDS_POSTGRES
        auto target = records::openPostgresTarget(where, context.running, error);
        if (!target)
            return nullptr;
        return records::openOutbox(kDefaultRecordsFile, std::move(target), std::move(context), error);
#else
        static_cast<void>(context);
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
    if (!recordsFileThere(where, error))
        return false;
    auto file = records::SqliteRecords::open(where, false, error);
    return file && file->list(filter, records, error);
}

bool listWaiting(const std::string& file, std::vector<WaitingRecord>& records, std::string& error) {
    error.clear();
    if (!recordsFileThere(file, error))
        return false;
    auto opened = records::SqliteRecords::open(file, false, error);
    std::vector<records::SqliteRecords::Waiting> rows;
    if (!opened || !opened->unsent(rows, error))
        return false;
    for (auto& row : rows)
        records.push_back({std::move(row.record), row.place, row.setAside});
    return true;
}

}  // namespace dravolt
