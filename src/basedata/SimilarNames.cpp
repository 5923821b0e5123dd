#include "basedata/SimilarNames.h"

#include "db/Connection.h"

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>

namespace ly {

namespace {

// The pieces of a trimmed name, each a view into it.
QVarLengthArray<QStringView, 64> piecesOf(QStringView name, int pieceLength)
{
    QVarLengthArray<QStringView, 64> pieces;
    const qsizetype n = name.size();
    const qsizetype len = qMax(1, pieceLength);
    for (qsizetype i = 0; i < n; ++i)
        pieces.append(name.mid(i, qMin(len, n - i)));
    return pieces;
}

double shareOf(const QVarLengthArray<QStringView, 64> &pieces, QStringView other)
{
    if (pieces.isEmpty())
        return 0;
    int found = 0;
    for (QStringView p : pieces)
        if (other.contains(p, Qt::CaseSensitive))
            ++found;
    return found * 100.0 / double(pieces.size());
}

} // namespace

double similarityPercent(const QString &newName, const QString &other, int pieceLength)
{
    const QString n = newName.trimmed();
    return shareOf(piecesOf(n, pieceLength), QStringView(other).trimmed());
}

QStringList similarNames(const QString &newName, const QStringList &others, int pieceLength, double threshold)
{
    QStringList listed;
    const QString n = newName.trimmed();
    if (n.isEmpty())
        return listed;
    const auto pieces = piecesOf(n, pieceLength);
    for (const QString &o : others) {
        const QStringView other = QStringView(o).trimmed();
        if (shareOf(pieces, other) > threshold)
            listed.append(other.toString());
    }
    return listed;
}

SimilarNameFilter similarNameFilter(const QString &newName, int pieceLength, double threshold)
{
    SimilarNameFilter filter;
    const QString n = newName.trimmed();
    const auto pieces = piecesOf(n, pieceLength);
    const qsizetype count = pieces.size();
    // The fewest pieces found that make a share above the threshold, worked
    // out as the comparison itself works it out.
    qsizetype needed = 0;
    while (needed <= count && (count == 0 || needed * 100.0 / double(count) <= threshold))
        ++needed;
    if (count == 0 || needed > count) {
        filter.none = true;
        return filter;
    }
    const qsizetype oneOf = count - needed + 1;
    const qsizetype len = qMax(1, pieceLength);
    QStringList chosen;
    for (QStringView p : pieces) {
        if (chosen.size() == oneOf)
            break;
        // Half of a character outside the basic plane would reach the index
        // as some other character: such a piece is compared, never asked for.
        const bool whole = std::none_of(p.begin(), p.end(), [](QChar ch) { return ch.isSurrogate(); });
        if (p.size() == len && whole)
            chosen.append(p.toString());
    }
    // A share of nothing found, or more pieces to choose among than have
    // their full length: only reading every name answers.
    if (needed == 0 || chosen.size() < oneOf) {
        filter.everyName = true;
        return filter;
    }
    chosen.removeDuplicates();
    filter.pieces = chosen;
    return filter;
}

double similarShareOf(const QString &optionText, bool rowExists)
{
    const QString t = optionText.trimmed();
    if (!rowExists || t.isEmpty())
        return kDefaultSimilarShare;
    // The number the text begins with: sign, digits, a decimal point and digits.
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    bool digits = false;
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) {
        ++end;
        digits = true;
    }
    if (end < t.size() && t[end] == u'.') {
        qsizetype e = end + 1;
        while (e < t.size() && t[e].isDigit() && t[e].unicode() < 128) {
            ++e;
            digits = true;
        }
        end = e;
    }
    if (!digits)
        return 0;
    return t.left(end).toDouble();
}

double similarShareOption(Connection &conn, const QString &itemCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE ItemCode = ? "
                                                   "ORDER BY SystemCode"),
                                    {itemCode});
    if (rs.eof())
        return similarShareOf(QString(), false);
    return similarShareOf(rs.text(u"ItemValue"), true);
}

QString similarNamesQuestion(const QString &entityWord, const QStringList &names)
{
    QString text = QStringLiteral("存在相似的%1名称:\n").arg(entityWord);
    for (const QString &n : names)
        text += QStringLiteral("        ") + n + QStringLiteral("     \n");
    text += QStringLiteral("要继续吗?");
    return text;
}

} // namespace ly
