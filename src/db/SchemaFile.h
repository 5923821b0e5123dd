#pragma once
#include <QString>

// Reading the files of a schema folder (the catalog's tables, views and rows,
// the upgrade's steps). Every message names the file and the line so that
// whoever adds a table or a step finds the mistake at once.
namespace ly::schemafile {

// Throws std::runtime_error "file:line: message" ("file: message" for line 0).
[[noreturn]] void fail(const QString &file, int line, const QString &msg);
// The file's text as UTF-8, without a byte-order mark or carriage returns.
QString readText(const QString &path);

} // namespace ly::schemafile
