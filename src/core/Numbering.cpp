#include "core/Numbering.h"

#include "core/Session.h"
#include "db/Connection.h"

#include <optional>

namespace ly {

namespace {

constexpr int kSeriesRollover = 99; // a lettered serial runs 1..99 within its letter


struct NumberSettings {
    int mode = 0;
    QString prefix;
    int codeLen = 0;
    int serialKind = 0;
};

std::optional<NumberSettings> readSettings(Connection &conn, const QString &billCode)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT BillCodeMode, Profix, CodeLen, Glida FROM Gy_BillNumber "
                                             "WHERE BillCode = ?"),
                              {billCode});
    if (rs.eof())
        return std::nullopt;
    return NumberSettings{rs.toInt(u"BillCodeMode"), rs.trimmed(u"Profix"), rs.toInt(u"CodeLen"),
                          rs.toInt(u"Glida")};
}

// The counter row a number is kept in; parts the variant does not use are 0
// or '' (the key is stored whole so that it stays unique).
struct CounterKey {
    QString billCode;
    int year = 0;
    int period = 0;
    QString warehouse;
    // A null warehouse is bound as '' (the key column is NOT NULL).
    QVariantList args() const { return {billCode, year, period, warehouse}; }
};

const QString kKeyCondition = QStringLiteral("BillCode = ? AND KjYear = ? AND Period = ? AND WhCode = ?");

} // namespace

NumberingError::NumberingError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString noBillSettingsMessage(const QString &billCode)
{
    return QStringLiteral("单据设置中没有单据类型%1,不能取得单据ID!").arg(billCode);
}

QString numberTooLongMessage(const QString &billCode)
{
    return QStringLiteral("单据类型%1的单据号超出代码长度,请在单据设置中加大代码长度!").arg(billCode);
}

bool HasSeriesLetter(const QString &billCode)
{
    static const QStringList codes{QStringLiteral("1401"), QStringLiteral("1402"), QStringLiteral("1404"),
                                   QStringLiteral("1410"), QStringLiteral("3301")};
    return codes.contains(billCode.trimmed());
}

long long NextBillId(Connection &conn, const QString &billCode)
{
    const QString code = billCode.trimmed();
    return inTransaction(conn, [&] {
        const QVariant family =
            conn.scalar(QStringLiteral("SELECT BillType FROM Gy_BillNumber WHERE BillCode = ?"), {code});
        if (!family.isValid())
            throw NumberingError(noBillSettingsMessage(code));
        // The family's rows are locked in key order before the advance, so
        // two workstations queue up instead of deadlocking.
        conn.query(QStringLiteral("SELECT BillCode FROM Gy_BillNumber WHERE BillType = ? ORDER BY BillCode") +
                       conn.dialect().forUpdate(),
                   {family});
        // Every row of the family moves to one value past the family's
        // highest, so a family whose rows have drifted apart still never
        // hands out an id twice.
        const RecordSet rs = conn.query(
            QStringLiteral("UPDATE Gy_BillNumber SET IDNow = (SELECT MAX(f.IDNow) FROM Gy_BillNumber f "
                           "WHERE f.BillType = ?) + 1 WHERE BillType = ? RETURNING IDNow"),
            {family, family});
        if (rs.recordCount() == 0)
            throw NumberingError(noBillSettingsMessage(code));
        return rs.toInt64(u"IDNow") - 1;
    });
}

long long NextBillId(const QString &billCode)
{
    return NextBillId(Session::current().DataConnect(), billCode);
}

BillNumber NextBillNumber(Connection &conn, const QString &billCode, NumberTake take, const QString &warehouseCode,
                          const QDate &clock)
{
    const QString code = billCode.trimmed();
    const QString warehouse = warehouseCode.trimmed();

    auto build = [&]() -> BillNumber {
        BillNumber result;
        const std::optional<NumberSettings> s = readSettings(conn, code);
        if (!s)
            return result;
        result.year = clock.year();
        result.month = clock.month();

        const QString yyyy = QStringLiteral("%1").arg(result.year, 4, 10, QLatin1Char('0'));
        const QString yy = yyyy.right(2);
        const QString mm = QStringLiteral("%1").arg(result.month, 2, 10, QLatin1Char('0'));

        CounterKey key{code, 0, 0, QString()};
        QString fixed;
        bool lettered = false;
        if (s->mode == 0 && s->serialKind == 0) {
        } else if (s->mode == 0 && s->serialKind == 1) {
            key.year = result.year;
            fixed = yyyy;
        } else if (s->mode == 0 && s->serialKind == 2) {
            key.year = result.year;
            key.period = result.month;
            fixed = yy + mm;
            lettered = HasSeriesLetter(code);
        } else if (s->mode == 1 && s->serialKind == 0) {
            key.warehouse = warehouse;
            fixed = warehouse;
        } else if (s->mode == 1 && s->serialKind == 1) {
            key.year = result.year;
            key.warehouse = warehouse;
            fixed = warehouse + yyyy;
        } else if (s->mode == 1 && s->serialKind == 2) {
            key.year = result.year;
            key.period = result.month;
            key.warehouse = warehouse;
            fixed = warehouse + yyyy + mm;
        } else {
            return result; // no numbering of that kind: no number, no counter touched
        }

        long long serial = 1;
        QString letter = QStringLiteral("A");
        if (take == NumberTake::Preview) {
            const RecordSet rs = conn.query(
                QStringLiteral("SELECT NowNumber, XuLie FROM Gy_Maxnum WHERE ") + kKeyCondition, key.args());
            if (!rs.eof()) {
                serial = rs.toInt64(u"NowNumber");
                letter = rs.trimmed(u"XuLie");
            }
        } else {
            // A missing counter is created once: the key refuses a second
            // row, and a workstation that loses the race uses the winner's.
            conn.execute(conn.dialect().upsert(QStringLiteral("Gy_Maxnum"),
                                               {QStringLiteral("BillCode"), QStringLiteral("KjYear"),
                                                QStringLiteral("Period"), QStringLiteral("WhCode")},
                                               {QStringLiteral("BillCode"), QStringLiteral("KjYear"),
                                                QStringLiteral("Period"), QStringLiteral("WhCode")}),
                         key.args());
            // Advance and read back in one statement: the serial handed out is
            // the one before the advance.
            QString sql;
            if (lettered) {
                sql = QStringLiteral("UPDATE Gy_Maxnum SET "
                                     "NowNumber = CASE WHEN NowNumber = %1 THEN 1 ELSE NowNumber + 1 END, "
                                     "XuLie = CASE WHEN NowNumber = %1 THEN %2 ELSE XuLie END WHERE ")
                          .arg(kSeriesRollover)
                          .arg(conn.dialect().nextCharacter(QStringLiteral("XuLie")));
            } else {
                sql = QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = NowNumber + 1 WHERE ");
            }
            const RecordSet rs = conn.query(sql + kKeyCondition + QStringLiteral(" RETURNING NowNumber, XuLie"),
                                            key.args());
            if (rs.eof())
                throw NumberingError(noBillSettingsMessage(code));
            const long long next = rs.toInt64(u"NowNumber");
            letter = rs.trimmed(u"XuLie");
            if (lettered && next == 1) {
                // The rollover just happened: the number taken is the last
                // serial of the previous letter.
                serial = kSeriesRollover;
                letter = letter.isEmpty() ? letter : QString(QChar(letter.at(0).unicode() - 1));
            } else {
                serial = next - 1;
            }
        }
        if (lettered)
            fixed += letter.isEmpty() ? QStringLiteral("A") : letter.left(1);

        const QString digits = QString::number(serial);
        const qsizetype zeros = qsizetype(s->codeLen) - fixed.size() - digits.size();
        if (zeros < 0)
            throw NumberingError(numberTooLongMessage(code));
        result.number = s->prefix + fixed + QString(zeros, QLatin1Char('0')) + digits;
        return result;
    };

    if (take == NumberTake::Preview)
        return build();
    return inTransaction(conn, build);
}

BillNumber NextBillNumber(const QString &billCode, NumberTake take, const QString &warehouseCode)
{
    return NextBillNumber(Session::current().DataConnect(), billCode, take, warehouseCode);
}

} // namespace ly
