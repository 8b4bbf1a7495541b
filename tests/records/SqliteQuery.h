#pragma once
// Test helper: one value of an SQL query on an SQLite file, read past the
// records code, to see what the file itself holds.

#include <QString>

#include <sqlite3.h>

#include <string>

// The first column of the first row, as text ("" for none or a failure).
inline std::string queryValue(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
            sqlite3_column_text(stmt, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}
