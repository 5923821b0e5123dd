#pragma once
#include <QString>
#include <optional>

namespace ly {

// What a read is for: to see what is on file (a list, a report, a document
// opened from a row), or to take it into a new entry (a lookup, a code
// typed, a source filled from). A stopped customer of his is his to see,
// not to take.
enum class ReadPurpose { See, Take };

// Whose range a read keeps to (core/OperatorReads.h): the customers of
// `customersOf` (an operator outside management: his own; management and a
// code without an operator row: every one, judged within the statement) and
// the warehouses `warehousesOf` holds a right on. Nothing: that range does
// not hold for this read (a buyer answering the orders of every customer).
struct ReadRange {
    std::optional<QString> customersOf{};
    std::optional<QString> warehousesOf{};
    ReadPurpose purpose = ReadPurpose::See;

    // Both ranges of operator `operatorCode`.
    static ReadRange of(const QString &operatorCode, ReadPurpose purpose = ReadPurpose::See);
    // No range: every row.
    static ReadRange everyRow() { return {}; }
    ReadRange taking() const;
    bool isEmpty() const { return !customersOf && !warehousesOf; }
};

// Both ranges of the session's operator; every row without an installed
// session (a tool that runs without a login).
ReadRange sessionRange(ReadPurpose purpose = ReadPurpose::See);

} // namespace ly
