#pragma once
#include <QDate>
#include <QString>

namespace ly {

// Dates as the base-data files and their contacts type and show them.

// A typed date as the files store it: the date when the trimmed text reads
// as one (yyyy-mm-dd, yyyy/m/d, yyyy.m.d), else an invalid date.
QDate typedDate(const QString &text);

// "yyyy-MM-dd", or empty for an invalid date.
QString dateText(const QDate &date);

} // namespace ly
