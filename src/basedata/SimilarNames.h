#pragma once
#include <QString>
#include <QStringList>

namespace ly {

class Connection;

// The similar-name warning of the customer and supplier files: a new name (or
// a changed one) is compared with the other names of its table, and a name
// counts as similar when the share of the new name's pieces found in it is
// above the account set's option (Gy_AccInformation "gy_customer" or
// "gy_supplier", a percentage). The piece starting at each character of the
// new name is `pieceLength` characters long, shorter at its end: customers
// compare pieces of three characters, suppliers single characters.

inline constexpr int kCustomerNamePiece = 3;
inline constexpr int kSupplierNamePiece = 1;
// The share an account set without its option row (or with an empty value) uses.
inline constexpr double kDefaultSimilarShare = 60;

inline const QString kCustomerSimilarOption = QStringLiteral("gy_customer");
inline const QString kSupplierSimilarOption = QStringLiteral("gy_supplier");

// The share in percent of the pieces of the trimmed `newName` found anywhere
// in the trimmed `other`, characters compared exactly (case counts). An empty
// new name shares nothing.
double similarityPercent(const QString &newName, const QString &other, int pieceLength);

// The names of `others` whose share is strictly above `threshold`, in the
// order given (trimmed). An empty new name is similar to none.
QStringList similarNames(const QString &newName, const QStringList &others, int pieceLength, double threshold);

// What a name must hold to be similar to `newName` at `threshold`, so that a
// store can ask an index for the few names worth comparing: similar needs
// some number of the new name's pieces, so one of any (pieces − that + 1) of
// them. `pieces` are distinct, each a full `pieceLength` long; the names
// holding one of them include every similar name (compared again exactly).
struct SimilarNameFilter {
    bool none = false;      // no name can be similar (empty name, or a share above 100)
    bool everyName = false; // no piece narrows it: every name must be compared
    QStringList pieces;
};
SimilarNameFilter similarNameFilter(const QString &newName, int pieceLength, double threshold);

// The option's value as a share: the number its text begins with; a text
// that begins with no number is 0; no row, or an empty text, gives
// kDefaultSimilarShare.
double similarShareOf(const QString &optionText, bool rowExists);
// Reads the option by its item code (whatever its system code).
double similarShareOption(Connection &conn, const QString &itemCode);

// The Yes/No question listing the similar names: "存在相似的<entity>名称:",
// then each name on a line of its own indented by eight blanks and followed
// by five, then "要继续吗?".
QString similarNamesQuestion(const QString &entityWord, const QStringList &names);

} // namespace ly
