#pragma once
#include <QString>

namespace ly {

// Where the program puts the files it makes for the operator to open (the
// filled spreadsheet prints): a folder of the operator's own, never a shared
// temporary folder, where other users of the machine could read a customer's
// prices or place a link under the name about to be written.
//
// <user data folder>/lanyue/<name>; created when missing.
QString privateOutputFolder(const QString &name = QStringLiteral("prints"));

// Creates `path` when missing and gives it the mode 0700 (narrowing a wider
// one). False, with the reason, when it cannot be made or is not a real
// folder of this user (a link, someone else's).
bool makePrivateFolder(const QString &path, QString *error = nullptr);

// Where the file dialogs open: the user's documents folder (home when the
// desktop has none).
QString documentsFolder();

} // namespace ly
