#pragma once
#include <QSet>
#include <QString>

namespace ly {

class Connection;

// The numbering settings of one bill code as the settings grid shows them.
struct BillNumberSetting {
    QString billCode;
    int mode = 0;       // billcodemode: 0 by bill code, 1 by bill code and warehouse
    QString prefix;     // profix, trimmed
    int codeLength = 0; // codelen
    int totalLength = 0;
    int serialKind = 0; // Glida: 0 long, 1 yearly, 2 monthly
};

// The cell texts of the mode and serial-kind columns: "0--单据方式" for 0 and
// "1--单据方式+仓库方式" for any other mode; "0--长流水号", "1--年流水号" and
// "2--月流水号" for every other serial kind.
QString billCodeModeText(int mode);
QString serialKindText(int kind);

// The length rule of the prefix, code-length and total-length cells: the
// prefix's length plus the code length may not exceed the total length
// (texts read with textValue; an empty total length is 0).
bool billNumberLengthsFit(const QString &prefix, const QString &codeLength, const QString &totalLength);
inline const QString kBillNumberLengthMessage = QStringLiteral("前缀长度+代码长度不能大于总长度!");

// The bill types (BillType, the id families of the bill codes) of which a
// document is stored, lower case: each known bill type's documents are the
// rows of its header table, from a fixed list; one statement for all.
QSet<QString> billTypesWithDocuments(Connection &conn);

// A row may be edited while no document of its bill type is stored, whatever
// its id counter says: a save that failed after taking an id (on a shared
// server ids are taken beside the save) leaves the counter moved and no
// document. A bill type outside the fixed list counts as having documents.
bool billNumberRowEditable(const QString &billType, const QSet<QString> &typesWithDocuments);

// Writes the five settings of a bill code in one transaction; a bill code
// without a row writes nothing (false). Database errors reach the caller,
// the transaction rolled back.
bool saveBillNumberSetting(Connection &conn, const BillNumberSetting &setting);

} // namespace ly
