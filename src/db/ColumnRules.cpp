// The column rules of a Connection (see Connection.h): what a value becomes
// where a write binds it to a column of a catalog table.
#include "ColumnRules.h"

#include "Catalog.h"
#include "Connection.h"
#include "Decimal.h"

#include <limits>

namespace ly {

namespace {
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

[[noreturn]] void refuseValue(const QString &message, const char *what)
{
    // Out of range, as a value too long for its column: every window already
    // answers that class with its own "out of range" message.
    throw DbError(DbError::OutOfRange, message, QString::fromLatin1(what));
}

// SQLite keeps a decimal as a double: 15 significant digits, anything past
// them would be rounded without a word. The limit holds on both engines, so
// an account set stores the same values whichever engine it lives on. Whole
// numbers are stored as integers and keep every digit.
constexpr int kExactDigits = 15;

// Text that a decimal column takes as it stands: the shortest form
// Decimal::toString gives ("-12.5", "0.05", "1200"), at most the column's
// decimals and within the digits every engine keeps. Most values come as
// such text (Decimal::toVariant), and a many-row write would otherwise parse
// and print each of them again only to get the same text.
bool isExactDecimalText(const QString &text, int scale)
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    qsizetype i = n > 0 && c[0] == u'-' ? 1 : 0;
    const qsizetype intFrom = i;
    while (i < n && c[i] >= u'0' && c[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - intFrom;
    if (intDigits == 0 || (intDigits > 1 && c[intFrom] == u'0'))
        return false;
    qsizetype decimals = 0;
    if (i < n) {
        if (c[i] != u'.')
            return false;
        const qsizetype fracFrom = ++i;
        while (i < n && c[i] >= u'0' && c[i] <= u'9')
            ++i;
        decimals = i - fracFrom;
        if (i < n || decimals == 0 || c[i - 1] == u'0')
            return false;
    } else if (intFrom == 1 && intDigits == 1 && c[1] == u'0') {
        return false; // "-0" is written "0"
    }
    return decimals <= scale && intDigits + decimals <= kExactDigits;
}

} // namespace

void refuseNul(const QVariant &bound, const ColumnDef *col)
{
    if (bound.typeId() == QMetaType::QString &&
        static_cast<const QString *>(bound.constData())->contains(QChar(u'\0')))
        refuseValue(col ? QStringLiteral("录入的文字中含有空字符(NUL),不能保存! (%1)").arg(col->name)
                        : QStringLiteral("录入的文字中含有空字符(NUL),不能保存!"),
                    "NUL");
}

QVariant Connection::bindable(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int t = v.typeId();
    if (t == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    switch (t) {
    case QMetaType::QString:
        // A null QString is the empty text (the drivers would bind it as NULL);
        // NULL is written by passing an empty QVariant.
        if (v.toString().isNull())
            return QStringLiteral("");
        return v;
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(kDateTimeFormat);
    case QMetaType::Double:
    case QMetaType::Float:
        // A double handed in by a caller is written by its shortest exact text.
        return Decimal::fromDouble(v.toDouble()).toString();
    default:
        return v;
    }
}

Decimal Connection::exactDecimal(const ColumnDef &col, const QVariant &v)
{
    Decimal d;
    try {
        if (v.typeId() == qMetaTypeId<Decimal>()) {
            d = v.value<Decimal>();
        } else if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString();
            if (!text.trimmed().isEmpty()) {
                const std::optional<Decimal> parsed = Decimal::parse(text);
                if (!parsed)
                    refuseValue(QStringLiteral("数值格式不正确或超出允许范围! (%1)").arg(col.name), "NaN");
                d = *parsed;
            }
        } else {
            d = Decimal::fromVariant(v);
        }
        if (d.scale() > col.scale)
            d = d.rounded(col.scale);
        if (d.significantDigits() > kExactDigits &&
            !(d.isWhole() && d.abs() < Decimal(std::numeric_limits<long long>::max())))
            refuseValue(QStringLiteral("数值超过%1位有效数字,不能准确保存! (%2)").arg(kExactDigits).arg(col.name), "DIGITS");
    } catch (const DbError &) {
        throw;
    } catch (const std::exception &) {
        // a double that is no number, or one beyond any decimal
        refuseValue(QStringLiteral("数值超出允许范围! (%1)").arg(col.name), "NaN");
    }
    return d;
}

QVariant Connection::columnValue(const ColumnDef &col, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (col.nullable && v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(); // no value given: NULL where the column allows it
    if (col.kind == ColKind::Code) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty() && col.nullable)
            return QVariant(); // a code that names nothing is NULL, so its foreign key holds
        // trimmed() of a null string stays null, which the drivers would bind as NULL.
        return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
    }
    if (col.isDecimal()) {
        if (v.typeId() == QMetaType::QString && isExactDecimalText(v.toString(), col.scale))
            return v;
        return exactDecimal(col, v).toString();
    }
    if (col.kind == ColKind::Date) {
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDate d = RecordSet::variantDate(v);
            return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
        }
        const QString s = v.toString().trimmed();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    if (col.kind == ColKind::DateTime) {
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            const QDateTime d = RecordSet::variantDateTime(v);
            return d.isValid() ? QVariant(d.toString(kDateTimeFormat)) : QVariant();
        }
        const QString s = v.toString().trimmed();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    if ((col.kind == ColKind::Id || col.kind == ColKind::Int) && v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return col.nullable ? QVariant() : QVariant(0);
        return s;
    }
    return bindable(v);
}

} // namespace ly
