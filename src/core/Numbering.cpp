#include "core/Numbering.h"

#include "core/InputFilters.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QStringList>

#include <algorithm>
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

namespace {

// What a bill code's numbers are made of on one date: the settings, the
// counter row, the fixed part after the prefix, and whether a series letter
// follows it. nullopt when the bill code has no settings row; `numbered`
// false when its mode and serial kind make no number.
struct NumberPlan {
    NumberSettings settings;
    CounterKey key;
    QString fixed;
    bool lettered = false;
    bool numbered = true;
    int year = 0;
    int month = 0;
};

// `settings` nullopt: the bill code has no settings row.
std::optional<NumberPlan> planNumbers(const std::optional<NumberSettings> &s, const QString &code,
                                      const QString &warehouse, const QDate &clock)
{
    if (!s)
        return std::nullopt;
    NumberPlan p;
    p.settings = *s;
    p.year = clock.year();
    p.month = clock.month();
    p.key = CounterKey{code, 0, 0, QString()};

    const QString yyyy = QStringLiteral("%1").arg(p.year, 4, 10, QLatin1Char('0'));
    const QString yy = yyyy.right(2);
    const QString mm = QStringLiteral("%1").arg(p.month, 2, 10, QLatin1Char('0'));
    if (s->mode == 0 && s->serialKind == 0) {
    } else if (s->mode == 0 && s->serialKind == 1) {
        p.key.year = p.year;
        p.fixed = yyyy;
    } else if (s->mode == 0 && s->serialKind == 2) {
        p.key.year = p.year;
        p.key.period = p.month;
        p.fixed = yy + mm;
        p.lettered = HasSeriesLetter(code);
    } else if (s->mode == 1 && s->serialKind == 0) {
        p.key.warehouse = warehouse;
        p.fixed = warehouse;
    } else if (s->mode == 1 && s->serialKind == 1) {
        p.key.year = p.year;
        p.key.warehouse = warehouse;
        p.fixed = warehouse + yyyy;
    } else if (s->mode == 1 && s->serialKind == 2) {
        p.key.year = p.year;
        p.key.period = p.month;
        p.key.warehouse = warehouse;
        p.fixed = warehouse + yyyy + mm;
    } else {
        p.numbered = false; // no numbering of that kind: no number, no counter touched
    }
    return p;
}

// The number of one serial (and, when lettered, its letter).
QString formatNumber(const NumberPlan &p, const QString &code, long long serial, const SeriesPosition &series)
{
    QString fixed = p.fixed;
    if (p.lettered) {
        fixed += series.letter;
        serial = series.serial;
    }
    const QString digits = QString::number(serial);
    const qsizetype zeros = qsizetype(p.settings.codeLen) - fixed.size() - digits.size();
    if (zeros < 0)
        throw NumberingError(p.lettered && series.serial > kSeriesRollover ? seriesUsedUpMessage(code)
                                                                           : numberTooLongMessage(code));
    QString number = p.settings.prefix + fixed + QString(zeros, QLatin1Char('0')) + digits;
    // A number is a code the operator could have typed.
    for (const char32_t c : number.toUcs4()) {
        KeyCode k = c;
        if (!FilterCodeKey(k))
            throw NumberingError(numberCharacterMessage(code));
    }
    return number;
}

// Advances the plan's counter by `count` numbers and makes them, in order.
QVector<BillNumber> takeNumbers(Connection &conn, const NumberPlan &p, const QString &code, int count)
{
    QVector<BillNumber> result;
    result.reserve(count);
    // A missing counter is created once: the key refuses a second row, and
    // a workstation that loses the race uses the winner's.
    if (p.lettered) {
        // Created or locked, and read, in one statement; then moved on by the
        // letter's rules, which are the program's, not the database's
        // character order.
        const RecordSet rs = conn.query(
            QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode) VALUES (?, ?, ?, ?) "
                           "ON CONFLICT (BillCode, KjYear, Period, WhCode) "
                           "DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber RETURNING NowNumber, XuLie"),
            p.key.args());
        if (rs.eof())
            throw NumberingError(noBillSettingsMessage(code));
        const auto stored = SeriesPosition::stored(rs.trimmed(u"XuLie"), rs.toInt64(u"NowNumber"));
        if (!stored)
            throw NumberingError(seriesUsedUpMessage(code));
        QVector<SeriesPosition> positions;
        positions.reserve(count);
        SeriesPosition at = *stored;
        for (int i = 0; i < count; ++i) {
            positions.append(at);
            at = at.next();
        }
        conn.execute(QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = ?, XuLie = ? WHERE ") + kKeyCondition,
                     QVariantList{at.serial, QString(at.letter)} + p.key.args());
        for (const SeriesPosition &pos : positions)
            result.append(BillNumber{formatNumber(p, code, 0, pos), p.year, p.month});
        return result;
    }
    conn.execute(conn.dialect().upsert(QStringLiteral("Gy_Maxnum"),
                                       {QStringLiteral("BillCode"), QStringLiteral("KjYear"), QStringLiteral("Period"),
                                        QStringLiteral("WhCode")},
                                       {QStringLiteral("BillCode"), QStringLiteral("KjYear"), QStringLiteral("Period"),
                                        QStringLiteral("WhCode")}),
                 p.key.args());
    // Advance and read back in one statement: the serials handed out are
    // those before the advance.
    const RecordSet rs = conn.query(QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = NowNumber + ? WHERE ") +
                                        kKeyCondition + QStringLiteral(" RETURNING NowNumber"),
                                    QVariantList{count} + p.key.args());
    if (rs.eof())
        throw NumberingError(noBillSettingsMessage(code));
    const long long first = rs.toInt64(u"NowNumber") - count;
    for (int i = 0; i < count; ++i)
        result.append(BillNumber{formatNumber(p, code, first + i, {}), p.year, p.month});
    return result;
}

} // namespace

BillNumber NextBillNumber(Connection &conn, const QString &billCode, NumberTake take, const QString &warehouseCode,
                          const QDate &clock)
{
    const QString code = billCode.trimmed();
    const QString warehouse = warehouseCode.trimmed();
    if (take == NumberTake::Take)
        return NextBillNumbers(conn, code, 1, warehouse, clock).front();

    const std::optional<NumberPlan> p = planNumbers(readSettings(conn, code), code, warehouse, clock);
    if (!p)
        return {};
    if (!p->numbered)
        return BillNumber{QString(), p->year, p->month};
    long long serial = 1;
    SeriesPosition series;
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT NowNumber, XuLie FROM Gy_Maxnum WHERE ") + kKeyCondition, p->key.args());
    if (!rs.eof()) {
        serial = rs.toInt64(u"NowNumber");
        if (p->lettered) {
            const auto stored = SeriesPosition::stored(rs.trimmed(u"XuLie"), serial);
            if (!stored)
                throw NumberingError(seriesUsedUpMessage(code));
            series = *stored;
        }
    }
    return BillNumber{formatNumber(*p, code, serial, series), p->year, p->month};
}

QVector<BillNumber> NextBillNumbers(Connection &conn, const QString &billCode, int count, const QString &warehouseCode,
                                    const QDate &clock)
{
    return NextBillNumbers(conn, billCode, QStringList(std::max(count, 0), warehouseCode), clock);
}

QVector<BillNumber> NextBillNumbers(Connection &conn, const QString &billCode, const QStringList &warehouseCodes,
                                    const QDate &clock)
{
    const QString code = billCode.trimmed();
    if (warehouseCodes.isEmpty())
        return {};
    return inTransaction(conn, [&] {
        const std::optional<NumberSettings> settings = readSettings(conn, code);
        QVector<BillNumber> result(warehouseCodes.size());
        // The documents that share a counter row, in their order; the rows
        // are taken in the order their first document comes.
        QVector<QPair<NumberPlan, QVector<qsizetype>>> groups;
        for (qsizetype i = 0; i < warehouseCodes.size(); ++i) {
            const std::optional<NumberPlan> p = planNumbers(settings, code, warehouseCodes[i].trimmed(), clock);
            if (!p)
                return result;
            if (!p->numbered) {
                result[i] = BillNumber{QString(), p->year, p->month};
                continue;
            }
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto &x) { return x.first.key.args() == p->key.args(); });
            if (g == groups.end()) {
                groups.append({*p, {}});
                g = groups.end() - 1;
            }
            g->second.append(i);
        }
        for (const auto &[plan, at] : std::as_const(groups)) {
            const QVector<BillNumber> numbers = takeNumbers(conn, plan, code, int(at.size()));
            for (qsizetype k = 0; k < at.size(); ++k)
                result[at[k]] = numbers[k];
        }
        return result;
    });
}

BillNumber NextBillNumber(const QString &billCode, NumberTake take, const QString &warehouseCode)
{
    return NextBillNumber(Session::current().DataConnect(), billCode, take, warehouseCode);
}

} // namespace ly
