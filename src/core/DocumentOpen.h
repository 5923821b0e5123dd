#pragma once
#include "core/QueryCondition.h"

#include <QString>

namespace ly {

// How a document window is opened; the number is what the window shows in
// its open-mode label.
enum class OpenMode {
    New = 1,      // new entry: from the desktop, or a list's new button
    FromList = 2, // a document of a list: record id and the list's condition
    View = 3,     // read-only view from a report or ledger: record id
    Process = 4,  // receipt entry of a delivery, processing of a planned order
    Opening = 5,  // entry of opening deliveries
};

// "1" .. "5".
QString openModeText(OpenMode mode);

// The parameters every document window takes (its kind handle is
// WindowKind<DocumentOpen, DocumentResult>, or a struct of its own that holds
// a DocumentOpen when it takes more). Default: a new document.
struct DocumentOpen {
    OpenMode Str_CallParam = OpenMode::New;
    qint64 Lng_OpenBillID = 0;       // modes FromList and View
    QueryCondition Str_PassQueryCondi{}; // mode FromList: the window navigates over the rows it selects
};

// What a document window leaves when it closes: whether it saved, deleted,
// audited or unaudited a document while it was open (a list then offers to
// refresh itself).
struct DocumentResult {
    bool changed = false;
};

} // namespace ly
