// dravolt records [--records FILE|URL] [--since DATE] [--serial TEXT]
// [--failed] [--waiting] [--format table|csv|json]: the station's records,
// oldest first; with --waiting the local file's records that are not yet in
// their shared database.

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/TablePrint.h"
#include "records/RecordCsv.h"
#include "records/RecordSchema.h"
#include "records/RecordSink.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <filesystem>

namespace dravolt::cli {

namespace {

// Said after a records file that is not there: where else the records may be.
std::string otherRecordsHint(const std::string& where) {
    std::error_code failed;
    // The error_code overload keeps exists() from throwing. The hint is given only when the check
    // itself worked and found nothing: a file that could not be looked at, say for lack of
    // permission, may well be there, and a URL is never looked up on disk.
    if (isDatabaseUrl(where) || std::filesystem::exists(pathFromUtf8(where), failed) || failed)
        return {};
    return " (name the station's records with --records FILE|URL)";
}

// The columns of CSV and JSON: every field, named and ordered as the
// database's columns.
const std::vector<std::string> kColumns = [] {
    // Built by walking kUnitColumns, so kColumns[i] names the same field as kUnitColumns[i].
    // recordJson and the row building below use one index for both, so the two must keep the same
    // length and order.
    std::vector<std::string> names;
    for (const records::UnitColumn& c : records::kUnitColumns)
        names.emplace_back(c.name);
    return names;
}();
// The table's columns, the ones a line worker looks for.
const std::vector<std::string> kTableColumns = {"started",     "host",         "port",           "unit",
                                                "serial",      "driver_id",    "version_before", "version_after",
                                                "result",      "failed_step",  "reason",         "operator",
                                                "recipe_name", "motion_speed", "pulse_error",    "bus_voltage"};

// The fields in the order of kColumns; a NULL one (a driver id never read)
// is empty.
TableRow fullRow(const UnitRecord& r) {
    TableRow row;
    // Each cell carries its number flag along with its text, taken from the column's type and not
    // from what the text looks like: a text field holding only digits stays text.
    for (const records::UnitColumn& c : records::kUnitColumns)
        row.push_back({c.get(r).value_or(""), records::isNumber(c.type)});
    return row;
}

// Writes the record as one flat JSON object keyed by column name, with its steps added as an array
// at the end. Values come from fullRow, except that NULL has to be asked for again.
std::string recordJson(const UnitRecord& r) {
    const TableRow row = fullRow(r);
    std::string json = "{";
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        // fullRow has already turned NULL into empty text, so the column is asked again here.
        // Without that a NULL number would leave nothing after its colon, which is not JSON, and a
        // NULL text could not be told from an empty one. Numbers go out bare, texts through
        // jsonString.
        std::string value = !records::kUnitColumns[i].get(r) ? "null"
                            : row[i].number                  ? row[i].text
                                                             : jsonString(row[i].text);
        json += (i ? ", " : "") + jsonString(kColumns[i]) + ": " + value;
    }
    std::string steps;
    // The separator depends on whether anything was written yet, so the first step gets none; a
    // record without steps ends in "steps": [].
    for (const auto& step : r.steps)
        steps += (steps.empty() ? "" : ", ") + std::string("{\"name\": ") + jsonString(step.name) +
                 ", \"result\": " + jsonString(step.result) + ", \"seconds\": " + jsonNumber(step.seconds) +
                 ", \"reason\": " + jsonString(step.reason) + "}";
    return json + ", \"steps\": [" + steps + "]}";
}

// The table's columns of --waiting: which unit, and where it waits or why
// it was set aside.
const std::vector<std::string> kWaitingTableColumns = {"started", "port",        "unit",     "serial",
                                                       "result",  "waiting_for", "set_aside"};

// Lists everything listWaiting returns, with no filter, in any of the three formats. Nothing
// waiting is a success; only a file that cannot be listed gives ExitFile.
int printWaiting(CliContext& context, const std::string& where, const std::string& format) {
    // A URL's records wait in the local file of the working folder.
    const std::string file = isDatabaseUrl(where) ? kDefaultRecordsFile : where;
    std::vector<WaitingRecord> waiting;
    std::string error;
    if (!listWaiting(file, waiting, error)) {
        context.err.line(error + otherRecordsHint(file));
        return ExitFile;
    }
    // Only the table is replaced by a sentence, and that goes to the error output. With csv or
    // json an empty list still goes through printTable, so the data output keeps the format that
    // was asked for.
    if (waiting.empty() && format == "table") {
        context.err.line("no records wait in " + file);
        return ExitOk;
    }
    // The names of the cells in `full` below, position for position: the record's columns, then
    // the two that only a waiting record has. CSV and JSON print all of them, the table a
    // selection.
    std::vector<std::string> names = kColumns;
    names.push_back("waiting_for");
    names.push_back("set_aside");
    const std::vector<std::string>& header = format == "table" ? kWaitingTableColumns : names;
    std::vector<TableRow> rows;
    for (const auto& w : waiting) {
        TableRow full = fullRow(w.record);
        // Pushed in the order in which their names were added above; swapping either pair alone
        // would put the cells under each other's heading.
        full.push_back({w.place, false});
        full.push_back({w.setAside, false});
        TableRow row;
        // The position of a name in `names` is the position of its cell in `full`: "waiting_for"
        // is found at kColumns.size(), the first cell pushed after the record's own. Every header
        // name must be in `names`, since a name not found would index past the end of the row.
        for (const auto& column : header)
            row.push_back(full[std::size_t(std::find(names.begin(), names.end(), column) - names.begin())]);
        rows.push_back(row);
    }
    printTable(context.data, format, header, rows);
    return ExitOk;
}

}  // namespace

// Checks all options first, so that a usage error comes before any records are opened, then hands
// over to printWaiting or reads the filtered records and prints them in the chosen format.
int cmdRecords(CliContext& context, const CommandArgs&) {
    const CliOptions& options = context.options;
    const std::string* given = options.commandOption(CommandOption::Records);
    const std::string where = given ? *given : kDefaultRecordsFile;
    RecordFilter filter;
    // filter.since stays empty without the option, and the tests further down take an empty field
    // as "not filtered".
    if (const std::string* since = options.commandOption(CommandOption::Since))
        if (!parseRecordsDate(*since, filter.since))
            return context.usageError("--since is a date (2026-12-31) or a UTC date and time (2026-12-31T08:00), not " +
                                      *since);
    if (const std::string* serial = options.commandOption(CommandOption::Serial))
        filter.serial = *serial;
    // A switch without a value: its presence alone, a non-null pointer, turns it on.
    filter.failedOnly = options.commandOption(CommandOption::Failed) != nullptr;
    const std::string* formatGiven = options.commandOption(CommandOption::Format);
    const std::string format = formatGiven ? *formatGiven : "table";
    if (format != "table" && format != "csv" && format != "json")
        return context.usageError("--format is table, csv or json, not " + format);

    // printWaiting gets no filter, so a filter given with --waiting is refused instead of being
    // dropped unnoticed.
    if (options.commandOption(CommandOption::Waiting)) {
        if (!filter.since.empty() || !filter.serial.empty() || filter.failedOnly)
            return context.usageError(
                "--waiting lists every record that waits; --since, --serial and --failed do "
                "not apply to it");
        return printWaiting(context, where, format);
    }

    std::vector<UnitRecord> records;
    std::string error;
    if (!listRecords(where, filter, records, error)) {
        context.err.line(error + otherRecordsHint(where));
        return ExitFile;
    }
    if (format == "json") {
        // One record per line inside a single document. The comma follows each record but the
        // last: with three records, after the first and second. With none the two outer lines
        // still make a valid empty array.
        context.data.line("{\"records\": [");
        for (std::size_t i = 0; i < records.size(); ++i)
            context.data.line("  " + recordJson(records[i]) + (i + 1 < records.size() ? "," : ""));
        context.data.line("]}");
        return ExitOk;
    }
    if (format == "csv") {
        for (const std::string& line : records::recordCsvLines(records))
            context.data.line(line);
        return ExitOk;
    }
    std::vector<TableRow> rows;
    for (const auto& record : records) {
        const TableRow full = fullRow(record);
        TableRow row;
        // The outer loop sets the order of the cells, the inner one finds each by name. A name in
        // kTableColumns that kColumns lacks would add no cell and move the later ones under the
        // wrong headings, so both lists must change together.
        for (const auto& column : kTableColumns)
            for (std::size_t i = 0; i < kColumns.size(); ++i)
                if (kColumns[i] == column)
                    row.push_back(full[i]);
        rows.push_back(row);
    }
    if (rows.empty()) {
        // Tells an empty result caused by the filters from a place that holds no records; both end
        // with ExitOk.
        const bool filtered = !filter.since.empty() || !filter.serial.empty() || filter.failedOnly;
        context.err.line((filtered ? "no records match in " : "no records in ") + maskedPlace(where));
    } else {
        printTable(context.data, format, kTableColumns, rows);
    }
    return ExitOk;
}

}  // namespace dravolt::cli
