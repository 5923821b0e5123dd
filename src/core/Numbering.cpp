#include "core/Numbering.h"

#include "core/DatabaseMemo.h"
#include "core/InputFilters.h"
#include "core/Session.h"
#include "db/BesideSession.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <numeric>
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

// The start of a statement that creates a counter with `values` (key first),
// as VALUES; or, guarded by the settings the counter was worked out from, as
// a SELECT that yields them only while the settings row still holds those
// settings, so that nothing is taken by settings changed meanwhile.
QString counterInsert(const QString &columns, int values, bool guarded)
{
    const QString marks = QStringList(values, QStringLiteral("?")).join(QStringLiteral(", "));
    QString sql = QStringLiteral("INSERT INTO Gy_Maxnum (%1) ").arg(columns);
    if (guarded)
        return sql + QStringLiteral("SELECT %1 FROM Gy_BillNumber WHERE BillCode = ? AND BillCodeMode = ? AND Glida = ? "
                                    "AND CodeLen = ? AND TRIM(COALESCE(Profix, '')) = ? ").arg(marks);
    return sql + QStringLiteral("VALUES (%1) ").arg(marks);
}

QVariantList guardArgs(const CounterKey &key, const NumberSettings *guard)
{
    if (!guard)
        return {};
    return {key.billCode, guard->mode, guard->serialKind, guard->codeLen, guard->prefix};
}

// The serial of a counter without a letter, taken: the counter created
// already past its first serial, or advanced, and read back in one statement.
// Guarded (see counterInsert): nullopt when the settings have changed.
std::optional<long long> takeSerial(Connection &conn, const CounterKey &key, const QString &code,
                                    const NumberSettings *guard = nullptr)
{
    const RecordSet rs = conn.query(
        counterInsert(QStringLiteral("BillCode, KjYear, Period, WhCode, NowNumber"), 5, guard) +
            QStringLiteral("ON CONFLICT (BillCode, KjYear, Period, WhCode) "
                           "DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber + 1 RETURNING NowNumber"),
        key.args() + QVariantList{kFirstSerial + 1} + guardArgs(key, guard));
    if (rs.eof()) {
        if (guard)
            return std::nullopt;
        throw NumberingError(noBillSettingsMessage(code));
    }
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
// Guarded (see counterInsert): nullopt when the settings have changed or the
// state is one of those others.
std::optional<SeriesPosition> takeLettered(Connection &conn, const CounterKey &key, const QString &code,
                                           const NumberSettings *guard = nullptr)
{
    const bool pg = conn.dialect().isPostgres();
    const QString letter = QStringLiteral("%1(Gy_Maxnum.XuLie)").arg(pg ? QStringLiteral("ascii") : QStringLiteral("unicode"));
    const QString next = QStringLiteral("%1(%2 + 1)").arg(pg ? QStringLiteral("chr") : QStringLiteral("char"), letter);
    const int a = 'A', z = 'Z';
    const QString rolls = QStringLiteral("Gy_Maxnum.NowNumber >= %1 AND %2 < %3").arg(kSeriesRollover).arg(letter).arg(z);
    const RecordSet rs = conn.query(
        counterInsert(QStringLiteral("BillCode, KjYear, Period, WhCode, NowNumber, XuLie"), 6, guard) +
            QStringLiteral("ON CONFLICT (BillCode, KjYear, Period, WhCode) DO UPDATE SET "
                           "NowNumber = CASE WHEN %1 THEN 1 ELSE Gy_Maxnum.NowNumber + 1 END, "
                           "XuLie = CASE WHEN %1 THEN %2 ELSE Gy_Maxnum.XuLie END "
                           "WHERE length(Gy_Maxnum.XuLie) = 1 AND %3 BETWEEN %4 AND %5 AND Gy_Maxnum.NowNumber >= 1 "
                           "AND (Gy_Maxnum.NowNumber <= %6 OR %3 = %5) RETURNING NowNumber, XuLie")
                .arg(rolls, next, letter)
                .arg(a)
                .arg(z)
                .arg(kSeriesRollover),
        key.args() + QVariantList{SeriesPosition().next().serial, QString(SeriesPosition().letter)} + guardArgs(key, guard));
    if (rs.eof()) {
        if (guard)
            return std::nullopt;
        return takeLetteredStepwise(conn, key, code);
    }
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

// Where a number of a bill code's settings is counted and what it is built
// from: the counter's key, the fixed part after the prefix (warehouse, year,
// month) and whether a series letter follows it; nullopt for a mode and
// serial kind that make no number.
struct NumberPlan {
    CounterKey key;
    QString fixed;
    bool lettered = false;
};

std::optional<NumberPlan> planOf(const NumberSettings &s, const QString &code, const QString &warehouse,
                                 const QDate &clock)
{
    const QString yyyy = QStringLiteral("%1").arg(clock.year(), 4, 10, QLatin1Char('0'));
    const QString yy = yyyy.right(2);
    const QString mm = QStringLiteral("%1").arg(clock.month(), 2, 10, QLatin1Char('0'));
    NumberPlan p{CounterKey{code, 0, 0, QString()}, QString(), false};
    if (s.mode == 0 && s.serialKind == 0) {
    } else if (s.mode == 0 && s.serialKind == 1) {
        p.key.year = clock.year();
        p.fixed = yyyy;
    } else if (s.mode == 0 && s.serialKind == 2) {
        p.key.year = clock.year();
        p.key.period = clock.month();
        p.fixed = yy + mm;
        p.lettered = HasSeriesLetter(code);
    } else if (s.mode == 1 && s.serialKind == 0) {
        p.key.warehouse = warehouse;
        p.fixed = warehouse;
    } else if (s.mode == 1 && s.serialKind == 1) {
        p.key.year = clock.year();
        p.key.warehouse = warehouse;
        p.fixed = warehouse + yyyy;
    } else if (s.mode == 1 && s.serialKind == 2) {
        p.key.year = clock.year();
        p.key.period = clock.month();
        p.key.warehouse = warehouse;
        p.fixed = warehouse + yyyy + mm;
    } else {
        return std::nullopt;
    }
    return p;
}

// The number of a serial (or a lettered position) under a plan: prefix,
// fixed part, letter, zeros, serial; refused when it outgrows the code length
// or holds a character the code filter refuses.
QString numberText(const NumberSettings &s, const NumberPlan &p, long long serial, const SeriesPosition &series,
                   const QString &code)
{
    QString fixed = p.fixed;
    if (p.lettered) {
        fixed += series.letter;
        serial = series.serial;
    }
    const QString digits = QString::number(serial);
    const qsizetype zeros = qsizetype(s.codeLen) - fixed.size() - digits.size();
    if (zeros < 0)
        throw NumberingError(p.lettered && series.serial > kSeriesRollover ? seriesUsedUpMessage(code)
                                                                             : numberTooLongMessage(code));
    const QString number = s.prefix + fixed + QString(zeros, QLatin1Char('0')) + digits;
    // A number is a code the operator could have typed.
    for (const char32_t c : number.toUcs4()) {
        KeyCode k = c;
        if (!FilterCodeKey(k))
            throw NumberingError(numberCharacterMessage(code));
    }
    return number;
}

// The settings of the bill codes as last read. A take under settings found
// here needs no read of its own: its statement takes nothing unless the
// settings row still holds them (then the settings are read).
DatabaseMemo<NumberSettings> &settingsMemo()
{
    static DatabaseMemo<NumberSettings> memo;
    return memo;
}

// `count` numbers of one counter row, taken at once: the row moved on once,
// and the numbers those `count` takes one after another would have given.
QVector<BillNumber> takeNumbers(Connection &conn, const NumberSettings &s, const NumberPlan &p, const QString &code,
                                int count, const QDate &clock)
{
    QVector<BillNumber> result;
    result.reserve(count);
    auto add = [&](long long serial, const SeriesPosition &series) {
        result.append(BillNumber{numberText(s, p, serial, series, code), clock.year(), clock.month()});
    };
    if (count == 1) {
        if (p.lettered)
            add(0, *takeLettered(conn, p.key, code));
        else
            add(*takeSerial(conn, p.key, code), {});
        return result;
    }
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
        SeriesPosition at = *stored;
        QVector<SeriesPosition> positions;
        positions.reserve(count);
        for (int i = 0; i < count; ++i) {
            positions.append(at);
            at = at.next();
        }
        conn.execute(QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = ?, XuLie = ? WHERE ") + kKeyCondition,
                     QVariantList{at.serial, QString(at.letter)} + p.key.args());
        for (const SeriesPosition &pos : std::as_const(positions))
            add(0, pos);
        return result;
    }
    // Created already past its first `count` serials, or advanced by them,
    // and read back in one statement: the serials handed out are those
    // before the advance.
    const RecordSet rs = conn.query(
        counterInsert(QStringLiteral("BillCode, KjYear, Period, WhCode, NowNumber"), 5, false) +
            QStringLiteral("ON CONFLICT (BillCode, KjYear, Period, WhCode) "
                           "DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber + ? RETURNING NowNumber"),
        p.key.args() + QVariantList{kFirstSerial + count, count});
    if (rs.eof())
        throw NumberingError(noBillSettingsMessage(code));
    const long long first = rs.toInt64(u"NowNumber") - count;
    for (int i = 0; i < count; ++i)
        add(first + i, {});
    return result;
}

} // namespace

NumberingError::NumberingError(const QString &message) : std::runtime_error(message.toStdString()) {}

NewBill takeNewBill(Connection &conn, const QString &billCode, const QString &warehouseCode)
{
    NewBill bill;
    bill.number = NextBillNumber(conn, billCode, NumberTake::Take, warehouseCode).number;
    if (bill.number.isEmpty())
        throw NumberingError(noBillSettingsMessage(billCode));
    bill.id = NextBillId(conn, billCode);
    return bill;
}

QStringList takeBillNumbers(Connection &conn, const QVector<BillToNumber> &bills)
{
    // By bill code, and within one by warehouse: with one clock, the order
    // of the counter rows' keys.
    QVector<qsizetype> order(bills.size());
    std::iota(order.begin(), order.end(), 0);
    const auto key = [&](qsizetype i) {
        return std::pair{bills[i].billCode.trimmed(), bills[i].warehouseCode.trimmed().toLower()};
    };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
    QStringList numbers;
    numbers.resize(bills.size());
    return inTransaction(conn, [&] {
        for (qsizetype at = 0; at < order.size();) {
            const QString code = bills[order[at]].billCode.trimmed();
            qsizetype end = at;
            QStringList warehouses;
            while (end < order.size() && bills[order[end]].billCode.trimmed() == code)
                warehouses << bills[order[end++]].warehouseCode.trimmed();
            // One document of the bill code: the take that needs no read of
            // its settings when they are known.
            const QVector<BillNumber> taken =
                warehouses.size() == 1
                    ? QVector<BillNumber>{NextBillNumber(conn, code, NumberTake::Take, warehouses.front())}
                    : NextBillNumbers(conn, code, warehouses);
            for (qsizetype k = 0; k < taken.size(); ++k) {
                if (taken[k].isEmpty())
                    throw NumberingError(noBillSettingsMessage(code));
                numbers[order[at + k]] = taken[k].number;
            }
            at = end;
        }
        return numbers;
    });
}

QVector<NewBill> takeNewBills(Connection &conn, const QVector<BillToNumber> &bills)
{
    return inTransaction(conn, [&] {
        const QStringList numbers = takeBillNumbers(conn, bills);
        // Every id in one statement, however many families the documents are of.
        QVector<IdTake> ids;
        ids.reserve(bills.size());
        for (const BillToNumber &b : bills)
            ids.append(IdTake{b.billCode, 1});
        const QVector<long long> taken = NextBillIds(conn, ids);
        QVector<NewBill> result;
        result.reserve(bills.size());
        for (qsizetype i = 0; i < bills.size(); ++i)
            result.append(NewBill{numbers[i], taken[i]});
        return result;
    });
}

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
    return NextBillIds(conn, QVector<IdTake>{{billCode, count}}).front();
}

namespace {

// The id statement on the session it runs on. Inside a transaction on a
// shared server that is the session beside the connection; one whose
// server process has ended or whose connection was cut since the last take
// is opened afresh and the take sent again, once: nothing of the caller's
// transaction depends on it, and a take the server did commit before the
// loss leaves a gap, never a repeat. A save under way while lanyue-admin
// has the login's LOGIN away (its idle session beside ended by `upgrade
// --end-idle-sessions`, or none opened yet) waits for LOGIN to come back
// and takes its ids then, its own session and transaction kept. A server
// that refuses the new session (its connection limit, LOGIN away past that
// wait) is told as such; only a server that cannot be reached gives the
// connection's session up.
RecordSet runIdTake(Connection &conn, const QString &sql, const QVariantList &args)
{
    if (!conn.dialect().isPostgres() || !conn.inTransaction())
        return conn.query(sql, args);
    return onBesideSession(conn, [&](Connection &beside) { return beside.query(sql, args); }, true);
}

} // namespace

QVector<long long> NextBillIds(Connection &conn, const QVector<IdTake> &takes)
{
    if (takes.isEmpty())
        return {};
    QStringList codes;
    QVariantList args;
    QStringList asked;
    for (const IdTake &t : takes) {
        const QString code = t.billCode.trimmed();
        if (t.count < 1)
            throw NumberingError(noBillSettingsMessage(code));
        codes << code;
        args << code << t.count;
        asked << QStringLiteral("(?, CAST(? AS INTEGER))");
    }
    // Inside a transaction on a shared server the ids are taken beside it
    // and committed at once (runIdTake), so that the families' rows are held
    // for this one statement and not to the save's commit. Every family the
    // takes name moves in this one statement, by all its takes together.
    //
    // The families' rows are locked in key order first (the engine sorts
    // before it locks), so that two takes queue instead of deadlocking, with
    // the lock an update of a non-key column takes: the key-share locks of
    // rows naming a bill code (a new counter row of a save under way) do not
    // hold it up. Every row of a family then moves to one value past the
    // family's highest as locked, so a family whose rows have drifted apart
    // still never hands out an id twice.
    const RecordSet rs = runIdTake(
        conn,
        QStringLiteral("WITH asked (BillCode, Ids) AS (VALUES %1), "
                       "families AS (SELECT b.BillType, SUM(a.Ids) AS Ids FROM asked a "
                       "JOIN Gy_BillNumber b ON b.BillCode = a.BillCode GROUP BY b.BillType), "
                       "family AS (SELECT g.BillCode, g.BillType, g.IDNow FROM Gy_BillNumber g "
                       "WHERE g.BillType IN (SELECT t.BillType FROM families t) ORDER BY g.BillCode%2) "
                       "UPDATE Gy_BillNumber SET IDNow = "
                       "(SELECT MAX(f.IDNow) FROM family f WHERE f.BillType = Gy_BillNumber.BillType) + "
                       "(SELECT t.Ids FROM families t WHERE t.BillType = Gy_BillNumber.BillType) "
                       "WHERE BillCode IN (SELECT f.BillCode FROM family f) RETURNING BillCode, BillType, IDNow")
            .arg(asked.join(QStringLiteral(", ")), conn.dialect().forNoKeyUpdate()),
        args);
    // Where each family's counter stands now, and by each of its bill codes.
    QHash<QString, QString> familyOf;
    QHash<QString, long long> after;
    const int codeAt = rs.fieldIndex(u"BillCode"), familyAt = rs.fieldIndex(u"BillType"), idAt = rs.fieldIndex(u"IDNow");
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString family = rs.text(r, familyAt).trimmed();
        familyOf.insert(rs.text(r, codeAt).trimmed(), family);
        after.insert(family, rs.toInt64(r, idAt));
    }
    // The family's block runs up to where its counter stands; its takes get
    // their ids from it one after another, in the order asked.
    QHash<QString, long long> next;
    for (qsizetype i = 0; i < takes.size(); ++i) {
        const auto family = familyOf.constFind(codes[i]);
        if (family == familyOf.constEnd())
            throw NumberingError(noBillSettingsMessage(codes[i]));
        next[*family] -= takes[i].count;
    }
    for (auto it = next.begin(); it != next.end(); ++it)
        *it += after.value(it.key());
    QVector<long long> first;
    first.reserve(takes.size());
    for (qsizetype i = 0; i < takes.size(); ++i) {
        long long &at = next[familyOf.value(codes[i])];
        first << at;
        at += takes[i].count;
    }
    return first;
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

    BillNumber result;
    result.year = clock.year();
    result.month = clock.month();

    // A take under the settings last read: one statement, which checks them.
    auto quickTake = [&]() -> std::optional<BillNumber> {
        const std::optional<NumberSettings> s = settingsMemo().find(conn, code);
        const std::optional<NumberPlan> p = s ? planOf(*s, code, warehouse, clock) : std::nullopt;
        if (!p)
            return std::nullopt;
        long long serial = 1;
        SeriesPosition series;
        if (p->lettered) {
            const std::optional<SeriesPosition> taken = takeLettered(conn, p->key, code, &*s);
            if (!taken)
                return std::nullopt;
            series = *taken;
        } else {
            const std::optional<long long> taken = takeSerial(conn, p->key, code, &*s);
            if (!taken)
                return std::nullopt;
            serial = *taken;
        }
        BillNumber n = result;
        n.number = numberText(*s, *p, serial, series, code);
        return n;
    };

    auto build = [&]() -> BillNumber {
        if (take == NumberTake::Take)
            if (std::optional<BillNumber> n = quickTake())
                return *n;
        const std::optional<NumberSettings> s = readSettings(conn, code);
        settingsMemo().keep(conn, code, s);
        if (!s)
            return BillNumber{};
        const std::optional<NumberPlan> p = planOf(*s, code, warehouse, clock);
        if (!p)
            return result; // no numbering of that kind: no number, no counter touched

        long long serial = 1;
        SeriesPosition series;
        if (take == NumberTake::Preview) {
            const RecordSet rs = conn.query(
                QStringLiteral("SELECT NowNumber, XuLie FROM Gy_Maxnum WHERE ") + kKeyCondition, p->key.args());
            if (!rs.eof()) {
                serial = rs.toInt64(u"NowNumber");
                if (p->lettered) {
                    const auto stored = SeriesPosition::stored(rs.trimmed(u"XuLie"), serial);
                    if (!stored)
                        throw NumberingError(seriesUsedUpMessage(code));
                    series = *stored;
                }
            }
        } else if (p->lettered) {
            // A missing counter is created once: the key refuses a second
            // row, and a workstation that loses the race uses the winner's.
            series = *takeLettered(conn, p->key, code);
        } else {
            serial = *takeSerial(conn, p->key, code);
        }
        BillNumber n = result;
        n.number = numberText(*s, *p, serial, series, code);
        return n;
    };

    if (take == NumberTake::Preview)
        return build();
    return inTransaction(conn, build);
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
        settingsMemo().keep(conn, code, settings);
        QVector<BillNumber> result(warehouseCodes.size());
        if (!settings)
            return result;
        // The documents that share a counter row, in their order; the rows
        // are taken in the order their first document comes.
        QVector<QPair<NumberPlan, QVector<qsizetype>>> groups;
        for (qsizetype i = 0; i < warehouseCodes.size(); ++i) {
            const std::optional<NumberPlan> p = planOf(*settings, code, warehouseCodes[i].trimmed(), clock);
            if (!p) {
                result[i] = BillNumber{QString(), clock.year(), clock.month()};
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
            const QVector<BillNumber> numbers = takeNumbers(conn, *settings, plan, code, int(at.size()), clock);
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
