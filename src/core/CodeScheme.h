#pragma once
#include <QString>
#include <optional>

namespace ly {

class Connection;

// The coding scheme of a tree-coded item (a row of Gy_CodeScheme): one
// character per level, in level order, each digit giving the number of
// characters that level adds to a code ("2223": four levels of 2, 2, 2 and 3
// characters). A character that is not a digit adds nothing. A code of
// level n is as long as the first n digits together, and a code above the
// first level begins with its parent's code.
class CodeScheme {
public:
    CodeScheme() = default;
    explicit CodeScheme(const QString &digits) : digits_(digits.trimmed()) {}

    const QString &digits() const { return digits_; }
    bool isEmpty() const { return digits_.isEmpty(); }
    int levelCount() const { return int(digits_.size()); }
    // The length a level (1 to levelCount) adds; 0 outside the scheme.
    int levelLength(int level) const;
    // The length of a code of this level, all levels up to it together.
    int codeLength(int level) const;

    // The level of a code: the first level whose running length equals the
    // code's length; 0 when no level does (an empty scheme fits nothing).
    int levelOf(const QString &code) const;
    // The parent of a code: its first (running length of the level above)
    // characters; empty for a first-level code and for one that fits no level.
    QString parentOf(const QString &code) const;

    // The scheme as the tree windows show it: one "*" per character of each
    // level, the levels separated by a blank ("22" -> "** **").
    QString stars() const;

    // The scheme of an item (the trimmed codescheme of its Gy_CodeScheme
    // row); nothing when the account set has no row for it.
    static std::optional<CodeScheme> read(Connection &conn, const QString &itemCode);

private:
    QString digits_;
};

// The rule every edited scheme must keep before it is written: no more levels
// (characters, blanks around the text ignored) than maxLevel and no greater
// sum of its digits than maxLength. The message of the first rule broken, or
// nothing when the scheme fits.
std::optional<QString> codeSchemeRuleMessage(const QString &scheme, double maxLevel, double maxLength);

} // namespace ly
