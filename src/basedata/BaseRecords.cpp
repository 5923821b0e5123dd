#include "basedata/BaseRecords.h"

#include "common/FieldChecks.h"
#include "db/Connection.h"

namespace ly {

Decimal leadingDecimal(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    const qsizetype digitsFrom = end;
    while (end < t.size() && t[end] >= u'0' && t[end] <= u'9')
        ++end;
    qsizetype intDigits = end - digitsFrom;
    qsizetype fracDigits = 0;
    if (end < t.size() && t[end] == u'.') {
        qsizetype e = end + 1;
        while (e < t.size() && t[e] >= u'0' && t[e] <= u'9')
            ++e;
        fracDigits = e - end - 1;
        if (intDigits + fracDigits > 0)
            end = fracDigits > 0 ? e : end;
    }
    if (intDigits + fracDigits == 0)
        return Decimal();
    QString number = t.left(end);
    if (intDigits == 0)
        number.insert(digitsFrom, u'0');
    return Decimal::parse(number).value_or(Decimal());
}

QDate typedDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const std::optional<QString> normal = normalizedDateText(t);
    if (!normal)
        return {};
    return QDate::fromString(*normal, QStringLiteral("yyyy-MM-dd"));
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

OperatorStanding operatorStanding(Connection &conn, const QString &operatorCode)
{
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT Explain FROM Gy_Czygl WHERE czybm = ?"), {operatorCode.trimmed()});
    if (rs.eof())
        return OperatorStanding::NoRow;
    return rs.trimmed(u"Explain") == QStringLiteral("管理层") ? OperatorStanding::Management : OperatorStanding::Other;
}

} // namespace ly
