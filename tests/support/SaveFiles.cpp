/*
 * Reads, overwrites and queries a save file directly, without going through the store. The byte
 * helpers treat it as a plain stream, while each SQL helper opens its own SQLite connection and
 * reports failure through its return value.
 */
#include "SaveFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace cs::savefile {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Truncating first means shorter bytes leave no tail of the old content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ExecSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string problem;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it carries the message and still
    // has to be closed below.
    problem = db ? sqlite3_errmsg(db) : "cannot open";
  } else {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) problem = err ? err : "error";
    sqlite3_free(err);
  }
  sqlite3_close(db);
  return problem;
}

std::vector<std::vector<std::string>> QueryRows(const std::string& path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  auto error = [&](const char* what) {
    // Replaces the rows gathered so far, so a query failing midway returns just the error row.
    rows = {{"error", db ? sqlite3_errmsg(db) : what}};
  };
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error("cannot open");
  } else if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    error("cannot prepare");
  } else {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      auto& row = rows.emplace_back();
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        // The byte count is taken after the text conversion, so it measures the converted text and
        // keeps embedded zero bytes.
        row.push_back(t ? std::string(t, size_t(sqlite3_column_bytes(stmt, c))) : "NULL");
      }
    }
    if (rc != SQLITE_DONE) error("cannot step");
  }
  // Finalized before the close, because sqlite3_close refuses a connection that still has
  // statements.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

std::vector<std::string> FilesKeptAside(const std::string& path) {
  std::vector<std::string> out;
  const fs::path p(path);
  const std::string prefix = p.filename().string() + ".corrupt-";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(p.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    // Matches at position 0 only. For save.db, save.db.corrupt-1 is kept, while
    // save.db.corrupt-1-wal is dropped by the next check.
    if (name.rfind(prefix, 0) != 0) continue;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, "-wal") == 0) continue;
    out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace cs::savefile
