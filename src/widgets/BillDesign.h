#pragma once
#include <QString>

class QWidget;

namespace ly {

class Connection;

// The design of a document window: a row of xt_BillDesign, texts trimmed.
// Without a row every text is empty and found is false.
struct BillDesignInfo {
    bool found = false;
    int formHeight = 0;     // twips
    int formWidth = 0;      // twips
    QString billName;       // the window caption
    QString billTitle;      // the title shown large
    QString textGroupCode;  // header fields (LoadTextInput)
    QString gridCode;       // entry grid
    QString printCode;      // print layout and page setup (the report code)
};

// Reads the design of a (trimmed) design code. A design the installation
// puts on file that is not there throws SetUpRowMissing; database errors
// reach the caller.
BillDesignInfo ReadBillDesign(Connection &conn, const QString &billCode);

// Reads the design and, when there is one, gives the window its size and its
// caption; without a row the window keeps its design size and caption.
BillDesignInfo LoadBillDesign(Connection &conn, const QString &billCode, QWidget &window);
// The second half of LoadBillDesign, for a window that reads its whole
// set-up before it builds any of it.
void ApplyBillDesign(const BillDesignInfo &info, QWidget &window);

} // namespace ly
