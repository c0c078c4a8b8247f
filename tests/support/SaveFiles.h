#pragma once
// File-level helpers for tests of the save file: read and damage bytes, run raw SQL on a
// file behind the store's back, find the copies a recovery kept aside.
#include <string>
#include <vector>

namespace cs::savefile {

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Runs SQL on the file with a connection of its own; returns SQLite's error text, "" when fine.
std::string ExecSql(const std::string& path, const std::string& sql);
// Rows of a query on the file (its own read-only connection), each column as text, "NULL"
// for a null; an error comes back as one row {"error", text}.
std::vector<std::vector<std::string>> QueryRows(const std::string& path, const std::string& sql);
// Files named "<path>.corrupt-*" (not their -wal companions), sorted.
std::vector<std::string> FilesKeptAside(const std::string& path);

} // namespace cs::savefile
