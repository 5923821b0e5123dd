/*
 * Works out code lengths from a scheme's digits, and from a code's length its level and parent.
 * The length sums and the level search both rest on levelLength; levelOf judges a code by its
 * length alone, so a level found says nothing about whether the code or its parent exists.
 */
#include "core/CodeScheme.h"

#include "db/Connection.h"

namespace ly {

namespace {

int digitValue(QChar c)
{
    // Only the ASCII digits count; a full-width digit, like a letter or blank, gives 0.
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

} // namespace

int CodeScheme::levelLength(int level) const
{
    return level >= 1 && level <= levelCount() ? digitValue(digits_.at(level - 1)) : 0;
}

int CodeScheme::codeLength(int level) const
{
    int sum = 0;
    for (int i = 1; i <= level && i <= levelCount(); ++i)
        sum += levelLength(i);
    return sum;
}

int CodeScheme::levelOf(const QString &code) const
{
    const int length = int(code.size());
    int sum = 0;
    for (int level = 1; level <= levelCount(); ++level) {
        // With "2223" the sums run 2, 4, 6, 9: a 6-character code is level 3, a 5-character one
        // fits none. A 0 digit repeats the previous sum, and the earlier level wins.
        sum += levelLength(level);
        if (sum == length)
            return level;
    }
    return 0;
}

QString CodeScheme::parentOf(const QString &code) const
{
    const int level = levelOf(code);
    if (level <= 1)
        return {};
    return code.left(codeLength(level - 1));
}

QString CodeScheme::stars() const
{
    QStringList runs;
    // A level of length 0 still adds an empty run, so "202" shows two blanks between its groups;
    // trimming removes only those at the ends.
    for (int level = 1; level <= levelCount(); ++level)
        runs << QString(levelLength(level), u'*');
    return runs.join(u' ').trimmed();
}

std::optional<CodeScheme> CodeScheme::read(Connection &conn, const QString &itemCode)
{
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT CodeScheme FROM Gy_CodeScheme WHERE ItemCode = ?"), {itemCode.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    return CodeScheme(rs.trimmed(u"CodeScheme"));
}

std::optional<QString> codeSchemeRuleMessage(const QString &scheme, double maxLevel, double maxLength)
{
    const QString s = scheme.trimmed();
    if (s.size() > maxLevel)
        return QStringLiteral("编码方案的级数不能大于最大级数!");
    int total = 0;
    for (QChar c : s)
        total += digitValue(c);
    if (total > maxLength)
        return QStringLiteral("编码方案各级长度之和不能大于最大长度!");
    return std::nullopt;
}

} // namespace ly
