#pragma once
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace ly {

// Which day a workbook's day number 0 is: 1899-12-30 for a workbook of the
// 1900 date system (the default), 1904-01-01 for one kept in the 1904 system
// (spreadsheets on a Mac, or saved with that option).
enum class XlsxDateSystem { From1900, From1904 };

// A spreadsheet's day number as a date and time in that date system (the
// fraction is the time, rounded to the second); nothing outside the years a
// spreadsheet can show (up to 9999-12-31).
std::optional<QDateTime> xlsxSerialDateTime(double serial, XlsxDateSystem system);

// The format writes characters that XML cannot carry as "_xHHHH_" (a
// carriage return "_x000D_") and a text that reads like such an escape with
// its underscore escaped ("_x005F_x0000_" for "_x0000_"). Decoding takes
// every escape once, from left to right; encoding writes what a
// spreadsheet writes.
QString decodeXlsxEscapes(const QString &text);
QString encodeXlsxEscapes(const QString &text);

// A number format as a spreadsheet shows a date with it. Only the date and
// time parts of a format are read; a format without them is no date format.
class XlsxDateFormat {
public:
    explicit XlsxDateFormat(const QString &code);
    ~XlsxDateFormat();
    XlsxDateFormat(const XlsxDateFormat &) = delete;
    XlsxDateFormat &operator=(const XlsxDateFormat &) = delete;

    bool isDate() const { return isDate_; }
    // The day number as the format shows it, in the workbook's date system;
    // nothing for a day no spreadsheet shows.
    std::optional<QString> show(double serial, XlsxDateSystem system) const;

    // The code of a built-in format a workbook names by number only, as a
    // spreadsheet of this program's users (Chinese, simplified) shows it;
    // "" for the numbers with no date in them.
    static QString builtInDateCode(int numFmtId);

private:
    struct Token;
    std::vector<Token> tokens_;
    bool isDate_ = false;
    bool fractionShown_ = false;
    bool chinese_ = false; // month and weekday names in Chinese
};

} // namespace ly
