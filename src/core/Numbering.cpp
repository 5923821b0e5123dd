#include "core/Numbering.h"

#include "core/InputFilters.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <optional>

namespace ly {

namespace {

constexpr int kSeriesRollover = 99; // a lettered serial runs 1..99 within its letter

// Where a lettered counter stands: the letter and serial it hands out next.
// Letters run A to Z only (a character past Z would be a punctuation mark
// the code filter refuses, then a small letter equal to a capital under the
// code columns' comparison); under Z the serial goes on past 99 for as long
// as the code length holds it.
struct SeriesPosition {
    QChar letter = QLatin1Char('A');
    long long serial = 1;

    // From a counter row; nullopt for a letter outside A..Z (numbers past Z
    // handed out by an older program: none can follow them safely).
    static std::optional<SeriesPosition> stored(const QString &xulie, long long nowNumber)
    {
        SeriesPosition p;
        const QString l = xulie.trimmed();
        if (!l.isEmpty())
            p.letter = l.at(0);
        if (p.letter < QLatin1Char('A') || p.letter > QLatin1Char('Z'))
            return std::nullopt;
        p.serial = std::max(nowNumber, 1LL);
        p.normalize();
        return p;
    }
    // The serial after 99 belongs to the next letter, except under Z.
    void normalize()
    {
        if (serial > kSeriesRollover && letter < QLatin1Char('Z')) {
            letter = QChar(letter.unicode() + 1);
            serial = 1;
        }
    }
    SeriesPosition next() const
    {
        SeriesPosition p{letter, serial + 1};
        p.normalize();
        return p;
    }
};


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

// The serial a new counter hands out first (the column's default).
constexpr long long kFirstSerial = 1;

// The serial of a counter without a letter, taken: the counter created
// already past its first serial, or advanced, and read back in one statement.
long long takeSerial(Connection &conn, const CounterKey &key, const QString &code)
{
    const RecordSet rs = conn.query(
        QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber) VALUES (?, ?, ?, ?, ?) "
                       "ON CONFLICT (BillCode, KjYear, Period, WhCode) "
                       "DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber + 1 RETURNING NowNumber"),
        key.args() << kFirstSerial + 1);
    if (rs.eof())
        throw NumberingError(noBillSettingsMessage(code));
    return rs.toInt64(u"NowNumber") - 1;
}

// A lettered counter, taken one step at a time: created or locked, and read,
// in one statement; then moved on by the letter's rules in the program.
// Any stored state is read as SeriesPosition::stored reads it.
SeriesPosition takeLetteredStepwise(Connection &conn, const CounterKey &key, const QString &code)
{
    const RecordSet rs = conn.query(
        QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (BillCode, KjYear, Period, WhCode) "
                       "DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber RETURNING NowNumber, XuLie"),
        key.args());
    if (rs.eof())
        throw NumberingError(noBillSettingsMessage(code));
    const auto p = SeriesPosition::stored(rs.trimmed(u"XuLie"), rs.toInt64(u"NowNumber"));
    if (!p)
        throw NumberingError(seriesUsedUpMessage(code));
    const SeriesPosition after = p->next();
    conn.execute(QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = ?, XuLie = ? WHERE ") + kKeyCondition,
                 QVariantList{after.serial, QString(after.letter)} + key.args());
    return *p;
}

// A lettered counter, taken: the letter and serial handed out. A counter the
// letter's rules left as they leave one (a capital A to Z, its serial 1 to
// 99, past 99 under Z only) is created or moved on in the one statement that
// locks it, by the same rules spelled out over character codes, so that no
// collation decides what follows a letter; the position handed out is the one
// before what that statement returns. Any other state (written by hand or by
// an older program) is taken step by step, as SeriesPosition reads it.
SeriesPosition takeLettered(Connection &conn, const CounterKey &key, const QString &code)
{
    const bool pg = conn.dialect().isPostgres();
    const QString letter = QStringLiteral("%1(Gy_Maxnum.XuLie)").arg(pg ? QStringLiteral("ascii") : QStringLiteral("unicode"));
    const QString next = QStringLiteral("%1(%2 + 1)").arg(pg ? QStringLiteral("chr") : QStringLiteral("char"), letter);
    const int a = 'A', z = 'Z';
    const QString rolls = QStringLiteral("Gy_Maxnum.NowNumber >= %1 AND %2 < %3").arg(kSeriesRollover).arg(letter).arg(z);
    const RecordSet rs = conn.query(
        QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber, XuLie) VALUES (?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (BillCode, KjYear, Period, WhCode) DO UPDATE SET "
                       "NowNumber = CASE WHEN %1 THEN 1 ELSE Gy_Maxnum.NowNumber + 1 END, "
                       "XuLie = CASE WHEN %1 THEN %2 ELSE Gy_Maxnum.XuLie END "
                       "WHERE length(Gy_Maxnum.XuLie) = 1 AND %3 BETWEEN %4 AND %5 AND Gy_Maxnum.NowNumber >= 1 "
                       "AND (Gy_Maxnum.NowNumber <= %6 OR %3 = %5) RETURNING NowNumber, XuLie")
            .arg(rolls, next, letter)
            .arg(a)
            .arg(z)
            .arg(kSeriesRollover),
        key.args() << SeriesPosition().next().serial << QString(SeriesPosition().letter));
    if (rs.eof())
        return takeLetteredStepwise(conn, key, code);
    const QString stored = rs.trimmed(u"XuLie");
    const long long serial = rs.toInt64(u"NowNumber");
    if (stored.size() != 1)
        throw NumberingError(seriesUsedUpMessage(code));
    // A serial of 1 is only ever reached by moving on from the last serial
    // of the letter before.
    if (serial > 1)
        return SeriesPosition{stored.at(0), serial - 1};
    return SeriesPosition{QChar(stored.at(0).unicode() - 1), kSeriesRollover};
}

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

QString seriesUsedUpMessage(const QString &billCode)
{
    return QStringLiteral("单据类型%1本月的单据号已用完(序列字母已到Z),请在单据设置中加大代码长度!").arg(billCode);
}

QString numberCharacterMessage(const QString &billCode)
{
    return QStringLiteral("单据类型%1的单据号含有编码不允许的字符,请在单据设置中修改前缀!").arg(billCode);
}

bool HasSeriesLetter(const QString &billCode)
{
    static const QStringList codes{QStringLiteral("1401"), QStringLiteral("1402"), QStringLiteral("1404"),
                                   QStringLiteral("1410"), QStringLiteral("3301")};
    return codes.contains(billCode.trimmed());
}

long long NextBillId(Connection &conn, const QString &billCode) { return NextBillIds(conn, billCode, 1); }

long long NextBillIds(Connection &conn, const QString &billCode, int count)
{
    const QString code = billCode.trimmed();
    if (count < 1)
        throw NumberingError(noBillSettingsMessage(code));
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
                           "WHERE f.BillType = ?) + ? WHERE BillType = ? RETURNING IDNow"),
            {family, count, family});
        if (rs.recordCount() == 0)
            throw NumberingError(noBillSettingsMessage(code));
        return rs.toInt64(u"IDNow") - count;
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
        SeriesPosition series;
        if (take == NumberTake::Preview) {
            const RecordSet rs = conn.query(
                QStringLiteral("SELECT NowNumber, XuLie FROM Gy_Maxnum WHERE ") + kKeyCondition, key.args());
            if (!rs.eof()) {
                serial = rs.toInt64(u"NowNumber");
                if (lettered) {
                    const auto p = SeriesPosition::stored(rs.trimmed(u"XuLie"), serial);
                    if (!p)
                        throw NumberingError(seriesUsedUpMessage(code));
                    series = *p;
                }
            }
        } else {
            // A missing counter is created once: the key refuses a second
            // row, and a workstation that loses the race uses the winner's.
            if (lettered)
                series = takeLettered(conn, key, code);
            else
                serial = takeSerial(conn, key, code);
        }
        if (lettered) {
            fixed += series.letter;
            serial = series.serial;
        }

        const QString digits = QString::number(serial);
        const qsizetype zeros = qsizetype(s->codeLen) - fixed.size() - digits.size();
        if (zeros < 0)
            throw NumberingError(lettered && series.serial > kSeriesRollover ? seriesUsedUpMessage(code)
                                                                             : numberTooLongMessage(code));
        result.number = s->prefix + fixed + QString(zeros, QLatin1Char('0')) + digits;
        // A number is a code the operator could have typed.
        for (const char32_t c : result.number.toUcs4()) {
            KeyCode k = c;
            if (!FilterCodeKey(k))
                throw NumberingError(numberCharacterMessage(code));
        }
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
