/*
 * Turns the conditions of the stock alerts into SQL and the resulting rows into display cells. The
 * statement functions append a text condition and its argument together, so the order of the
 * arguments must always follow the order of the question marks. The cell functions read fields by
 * name and return texts keyed "001" upwards, the keys of the window's columns. Slow-moving stock
 * takes a longer path: KF_SP_DZJY_Judge queries and classifies the materials, slowMovingRows()
 * picks row numbers from its result, and slowMovingCells() writes those rows. Columns renamed in
 * one step have to be renamed in the steps that read them.
 */
#include "warehouse/stock/StockAlerts.h"

#include "core/OperatorRange.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "warehouse/posting/StockBillCodes.h"

#include <map>

namespace ly {

namespace {

// An invalid date would give an empty text, so callers check the date before they pass it.
QString dateArg(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Appends with AND, so the statement must already have its WHERE and must not yet have its ORDER
// BY. The class code is matched as a prefix pattern, the material number exactly; a code that is
// blank after trimming adds nothing.
void addClassAndMaterial(const Dialect &d, AlertStatement &s, const QString &classCode, const QString &material)
{
    if (!classCode.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND ") + d.likeClause(QStringLiteral("invsortcode"));
        s.args << Dialect::likePrefix(classCode.trimmed());
    }
    if (!material.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND mnumber = ?");
        s.args << material.trimmed();
    }
}

// A column missing from the result gives an empty text instead of an error, which lets one writer
// serve statements that select different columns. A misspelt name therefore shows up only as an
// empty cell.
QString cellText(const RecordSet &rs, int row, QStringView name)
{
    const int c = rs.fieldIndex(name);
    return c < 0 ? QString() : rs.text(row, c).trimmed();
}

// A missing column counts as 0 here, and addLimitCells() shows a limit or stock of 0 as an empty
// cell.
Decimal cellDec(const RecordSet &rs, int row, QStringView name)
{
    const int c = rs.fieldIndex(name);
    return c < 0 ? Decimal() : rs.dec(row, c);
}

// A missing column gives an invalid date; callers test isValid() before they format it or count
// days.
QDate cellDate(const RecordSet &rs, int row, QStringView name)
{
    const int c = rs.fieldIndex(name);
    return c < 0 ? QDate() : rs.date(row, c);
}

// The first four cells shared by most alerts. The unit's field can be named because the judged
// slow-moving rows call it "primaryunit".
AlertCells materialCells(const RecordSet &rs, int row, QStringView unitField = u"PrimaryUnitName")
{
    return {{QStringLiteral("001"), cellText(rs, row, u"mnumber")},
            {QStringLiteral("002"), cellText(rs, row, u"mname")},
            {QStringLiteral("003"), cellText(rs, row, u"model")},
            {QStringLiteral("004"), cellText(rs, row, unitField)}};
}

// The limit, the stock and their difference: each empty when it does not
// apply, the difference when both are 0.
void addLimitCells(AlertCells &cells, const Decimal &limit, const Decimal &stock, const Decimal &difference)
{
    cells.append({QStringLiteral("005"), limit.isZero() ? QString() : plainNumber(limit)});
    cells.append({QStringLiteral("006"), stock.isZero() ? QString() : plainNumber(stock)});
    // The difference is blank only when both figures are 0. With limit 0 and stock 5 the limit is
    // blank and the difference still reads 5; with both at 10 the difference of 0 is written.
    cells.append({QStringLiteral("007"), limit.isZero() && stock.isZero() ? QString() : plainNumber(difference)});
}

} // namespace

QString plainNumber(const Decimal &value)
{
    return value.toString();
}

// --- safety stock ------------------------------------------------------------

SafeComparison safeComparisonOf(const QString &itemText)
{
    // The text has to match the list item word for word apart from outer blanks. Anything else, an
    // empty text included, means All and so no comparison.
    const QString t = itemText.trimmed();
    if (t == QStringLiteral("结存数量=安全库存量"))
        return SafeComparison::Equal;
    if (t == QStringLiteral("结存数量>安全库存量"))
        return SafeComparison::Above;
    if (t == QStringLiteral("结存数量<安全库存量"))
        return SafeComparison::Below;
    return SafeComparison::All;
}

AlertStatement safeAlertStatement(const Dialect &d, const SafeAlertConditions &c)
{
    AlertStatement s;
    // A warehouse switches the source: with one, the balance comes from the view's rows for that
    // warehouse; without one, from the material's own total in gy_material. The alias endquan lets
    // safeAlertCells() read both alike.
    const bool byWarehouse = !c.whCode.trimmed().isEmpty();
    QString stock;
    if (byWarehouse) {
        s.sql = QStringLiteral("SELECT * FROM kf_v_alertsafe WHERE whcode = ?");
        s.args << c.whCode.trimmed();
        stock = QStringLiteral("endquan");
    } else {
        s.sql = QStringLiteral("SELECT mnumber, mname, model, primaryunitname, safequan, nowstorage AS endquan "
                               "FROM gy_material WHERE 1 = 1");
        // The comparison has to name the real column, since standard SQL doesn't let a WHERE
        // clause use an alias of its own SELECT list. `stock` holds one of two fixed names and
        // never typed text.
        stock = QStringLiteral("nowstorage");
    }
    addClassAndMaterial(d, s, c.classCode, c.material);
    // Rows whose safequan is NULL satisfy none of the three comparisons in SQL, so they can appear
    // only under All.
    switch (c.comparison) {
    case SafeComparison::Equal: s.sql += QStringLiteral(" AND ") + stock + QStringLiteral(" = safequan"); break;
    case SafeComparison::Above: s.sql += QStringLiteral(" AND ") + stock + QStringLiteral(" > safequan"); break;
    case SafeComparison::Below: s.sql += QStringLiteral(" AND ") + stock + QStringLiteral(" < safequan"); break;
    case SafeComparison::All: break;
    }
    s.sql += QStringLiteral(" ORDER BY mnumber");
    return s;
}

AlertCells safeAlertCells(const RecordSet &rs, int row)
{
    AlertCells cells = materialCells(rs, row);
    const Decimal safe = cellDec(rs, row, u"safequan");
    const Decimal balance = cellDec(rs, row, u"endquan");
    // Balance minus safety stock, so a shortage is negative: balance 30 against 50 gives -20.
    addLimitCells(cells, safe, balance, balance - safe);
    return cells;
}

// --- over-stock and minimum stock ------------------------------------------------

AlertStatement limitAlertStatement(const Dialect &d, LimitAlertKind kind, const LimitAlertConditions &c)
{
    AlertStatement s;
    const bool over = kind == LimitAlertKind::Over;
    // As with the safety stock, the warehouse decides between the view and gy_material. The limit
    // test stands in the statement itself, so a stock exactly at its limit isn't listed.
    if (!c.whCode.trimmed().isEmpty()) {
        s.sql = over ? QStringLiteral("SELECT * FROM kf_v_alertexceed WHERE whcode = ? AND endquan > highquan")
                     : QStringLiteral("SELECT * FROM kf_v_alertmin WHERE whcode = ? AND endquan < lowquan");
        s.args << c.whCode.trimmed();
    } else {
        // The aliases give the table's columns the names the views use, while the WHERE clause
        // keeps the table's own names.
        s.sql = over ? QStringLiteral("SELECT mnumber, mname, model, primaryunitname, highstorage AS highquan, "
                                      "nowstorage AS endquan FROM gy_material WHERE nowstorage > highstorage")
                     : QStringLiteral("SELECT mnumber, mname, model, primaryunitname, lowstorage AS lowquan, "
                                      "nowstorage AS endquan FROM gy_material WHERE nowstorage < lowstorage");
    }
    addClassAndMaterial(d, s, c.classCode, c.material);
    s.sql += QStringLiteral(" ORDER BY mnumber");
    return s;
}

AlertCells limitAlertCells(LimitAlertKind kind, const RecordSet &rs, int row, bool warehouseQuery)
{
    AlertCells cells = materialCells(rs, row);
    const bool over = kind == LimitAlertKind::Over;
    const Decimal limit = cellDec(rs, row, over ? u"highquan" : u"lowquan");
    const Decimal stock = cellDec(rs, row, u"endquan");
    // The subtraction turns round with the kind so that listed rows show a positive amount: stock
    // 120 over a limit of 100 gives 20, and stock 30 under a limit of 50 gives 20 as well.
    addLimitCells(cells, limit, stock, over ? stock - limit : limit - stock);
    // The storage area is read only for a warehouse query; the gy_material statement doesn't
    // select it.
    if (warehouseQuery)
        cells.append({QStringLiteral("008"), cellText(rs, row, u"MAreaName")});
    return cells;
}

// --- shelf life ----------------------------------------------------------------------

AlertStatement shelfLifeStatement(const Dialect &d, const ShelfLifeConditions &c)
{
    AlertStatement s;
    // The two views are wrapped in a derived table so that the conditions appended below apply to
    // both halves; after a bare UNION they would reach the second alone. UNION also merges rows
    // that are equal in every column. WHERE 1 = 1 lets each condition start with AND.
    s.sql = QStringLiteral("SELECT * FROM (SELECT * FROM kf_v_alerttime_inout UNION "
                           "SELECT * FROM kf_V_Alerttime_start) a WHERE 1 = 1");
    // Each bound is optional and includes its own day, so equal dates select a single expiry date.
    if (c.expiryFrom.isValid()) {
        s.sql += QStringLiteral(" AND invaliddate >= ?");
        s.args << dateArg(c.expiryFrom);
    }
    if (c.expiryTo.isValid()) {
        s.sql += QStringLiteral(" AND invaliddate <= ?");
        s.args << dateArg(c.expiryTo);
    }
    if (!c.whCode.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND whcode = ?");
        s.args << c.whCode.trimmed();
    }
    addClassAndMaterial(d, s, c.classCode, c.material);
    if (!c.batch.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND batchnum = ?");
        s.args << c.batch.trimmed();
    }
    return s;
}

AlertCells shelfLifeCells(const RecordSet &rs, int row, const QDate &businessDate)
{
    AlertCells cells = materialCells(rs, row, u"primaryunitname");
    const QDate expiry = cellDate(rs, row, u"invaliddate");
    cells.append({QStringLiteral("005"), cellText(rs, row, u"whname")});
    cells.append({QStringLiteral("006"), cellText(rs, row, u"batchnum")});
    cells.append({QStringLiteral("007"), expiry.isValid() ? expiry.toString(QStringLiteral("yyyy-MM-dd")) : QString()});
    // Both dates are needed to judge a row; if either is invalid, state and days are written as
    // empty cells.
    if (expiry.isValid() && businessDate.isValid()) {
        // Positive means the expiry is still ahead. On business date 10 June, an expiry of 15 June
        // gives 5 and 接近, 10 June gives 0 and 到期, and 7 June gives -3 and 过期.
        const qint64 count = businessDate.daysTo(expiry);
        cells.append({QStringLiteral("008"), count > 0    ? QStringLiteral("接近")
                                             : count == 0 ? QStringLiteral("到期")
                                                          : QStringLiteral("过期")});
        // The days are shown without a sign, as the state in "008" already tells the direction.
        cells.append({QStringLiteral("009"), QString::number(count < 0 ? -count : count)});
    } else {
        cells.append({QStringLiteral("008"), QString()});
        cells.append({QStringLiteral("009"), QString()});
    }
    cells.append({QStringLiteral("010"), cellText(rs, row, u"suppliername")});
    cells.append({QStringLiteral("011"), cellText(rs, row, u"endquan")});
    return cells;
}

// --- slow-moving stock -----------------------------------------------------------------

RecordSet KF_SP_DZJY_Judge(Connection &conn, const QVariantList &args)
{
    // The arguments are read by position: material, from date and to date, class code, and the
    // overstock basis as the sixth. Too few would make the reads below run past the list, so the
    // call is refused first.
    if (args.size() < 6)
        throw DbError(DbError::Other, QStringLiteral("KF_SP_DZJY_Judge takes six arguments"));
    const QString material = RecordSet::variantText(args[0]).trimmed();
    const QDate from = RecordSet::variantDate(args[1]);
    const QDate to = RecordSet::variantDate(args[2]);
    const QString classCode = RecordSet::variantText(args[3]).trimmed();
    // Only this exact text selects the safety stock as basis; any other text measures against
    // HighStorage.
    const bool safeBasis = RecordSet::variantText(args[5]).trimmed() == QStringLiteral("安全库存量");
    if (!from.isValid() || !to.isValid())
        throw DbError(DbError::Other, QStringLiteral("KF_SP_DZJY_Judge: the dates are no dates"));

    // The issued quantity is a subquery for each material, and COALESCE turns a missing sum into
    // 0. A plain join would lose the materials without any issue, which are the very ones to be
    // reported as 呆滞. The condition on NowStorage leaves out materials without stock and keeps the
    // later division from meeting 0.
    const QStringList &issues = stockIssueBillCodes();
    QString sql = QStringLiteral("SELECT m.MNumber, m.MName, m.model, m.primaryunitname, m.HighStorage, m.safequan, "
                                 "m.NowStorage, COALESCE((SELECT ") +
                  conn.dialect().sum(QStringLiteral("s.FactIssueQuan"), Dialect::kQuantityScale) +
                  QStringLiteral(" FROM Gy_InoutSub s "
                                 "JOIN Gy_InOutMain h ON h.InOutMainID = s.InOutMainID "
                                 "WHERE s.MNumber = m.MNumber AND h.BillCode IN ") +
                  Dialect::inList(int(issues.size())) +
                  QStringLiteral(" AND h.BillDate >= ? AND h.BillDate <= ?), 0) AS outquan "
                                 "FROM gy_material m WHERE m.NowStorage > 0");
    // The arguments follow the question marks in the text: the bill codes first, then the two
    // dates inside the subquery, then material and class if given.
    QVariantList a;
    for (const QString &code : issues)
        a << code;
    a << from.toString(QStringLiteral("yyyy-MM-dd")) << to.toString(QStringLiteral("yyyy-MM-dd"));
    if (!material.isEmpty()) {
        sql += QStringLiteral(" AND m.MNumber = ?");
        a << material;
    }
    if (!classCode.isEmpty()) {
        sql += QStringLiteral(" AND ") + conn.dialect().likeClause(QStringLiteral("m.invsortcode"));
        a << Dialect::likePrefix(classCode);
    }
    sql += QStringLiteral(" ORDER BY m.MNumber");
    const RecordSet rs = conn.query(sql, a);

    // Both end days count: 1 June to 30 June is 29 days apart and gives 30.
    const Decimal days = Decimal(from.daysTo(to) + 1);
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < rs.recordCount(); ++r) {
        // Read by position, so these numbers depend on the order of the SELECT list above.
        const Decimal high = rs.dec(r, 4), safe = rs.dec(r, 5), now = rs.dec(r, 6), out = rs.dec(r, 7);
        const Decimal over = now - (safeBasis ? safe : high);
        QString state;
        // The test for no issues comes first, so an unmoved material is 呆滞 even when it also
        // exceeds its limit. A material with issues is 积压 only above the basis; the rest are left
        // out of the result.
        if (out.isZero())
            state = QStringLiteral("呆滞");
        else if (over > Decimal(0))
            state = QStringLiteral("积压");
        else
            continue;
        // Issued quantity over present stock, to four places: 50 issued from a stock of 200 gives
        // 0.25, and over 30 days chacircle becomes 30 / 0.25 = 120.
        const Decimal concircle = (out / now).rounded(4); // now is above 0
        // The test is on the rounded rate, because a small issue can round to 0: 1 out of 100000
        // is 0.00001 and becomes 0. Dividing by it must be avoided, so chacircle is 0 then.
        const Decimal chacircle = concircle.isZero() ? Decimal() : (days / concircle).rounded(4);
        rows.push_back({rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed(), rs.text(r, 2).trimmed(),
                        rs.text(r, 3).trimmed(), high.toString(), safe.toString(), now.toString(), over.toString(),
                        days.toString(), concircle.toString(), chacircle.toString(), state});
    }
    // The names must stand in the same order as the values pushed above. Later steps find the
    // columns by these names.
    return RecordSet({QStringLiteral("mnumber"), QStringLiteral("mname"), QStringLiteral("model"),
                      QStringLiteral("primaryunit"), QStringLiteral("highstorage"), QStringLiteral("safetystorage"),
                      QStringLiteral("nowstorage"), QStringLiteral("overstorage"), QStringLiteral("mcircle"),
                      QStringLiteral("concircle"), QStringLiteral("chacircle"), QStringLiteral("state")},
                     rows);
}

// Returns row numbers of `judged` in their original order, so the caller must go on reading from
// the same record set.
QVector<int> slowMovingRows(const RecordSet &judged, const SlowMovingConditions &c)
{
    QVector<int> out;
    const int cMat = judged.fieldIndex(u"mnumber"), cCon = judged.fieldIndex(u"concircle"),
              cState = judged.fieldIndex(u"state");
    // A turnover bound of 0 counts as not given. From 0.5 with to 0 keeps every rate of 0.5 or
    // more; both bounds are inclusive.
    const bool hasFrom = !c.turnoverFrom.isZero(), hasTo = !c.turnoverTo.isZero();
    const QString state = c.state.trimmed();
    for (int r = 0; r < judged.recordCount(); ++r) {
        // The material must match in full, but without regard to case.
        if (!c.material.trimmed().isEmpty() &&
            judged.text(r, cMat).trimmed().compare(c.material.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const Decimal con = judged.dec(r, cCon);
        if (hasFrom && con < c.turnoverFrom)
            continue;
        if (hasTo && con > c.turnoverTo)
            continue;
        // An empty state and 全部 both let every state pass; otherwise the text must equal the state
        // the judgement wrote.
        if (!state.isEmpty() && state != QStringLiteral("全部") && judged.text(r, cState).trimmed() != state)
            continue;
        out << r;
    }
    return out;
}

AlertCells slowMovingCells(const RecordSet &rs, int row)
{
    AlertCells cells = materialCells(rs, row, u"primaryunit");
    // Pairs each column key with its judged field. Unlike the limit cells of the other alerts, a 0
    // is written here and not left blank.
    const struct {
        const char *key;
        const char16_t *field;
    } numbers[] = {{"005", u"highstorage"}, {"006", u"safetystorage"}, {"007", u"nowstorage"},
                   {"008", u"overstorage"}, {"009", u"mcircle"},       {"010", u"concircle"},
                   {"011", u"chacircle"}};
    for (const auto &n : numbers)
        cells.append({QString::fromLatin1(n.key), plainNumber(cellDec(rs, row, n.field))});
    cells.append({QStringLiteral("012"), cellText(rs, row, u"state")});
    return cells;
}

// --- stock age ------------------------------------------------------------------------------

AlertStatement stockAgeStatement(const Dialect &d, const StockAgeConditions &c)
{
    AlertStatement s;
    // No date condition is set here; the analysis date enters only when the cells are written.
    s.sql = QStringLiteral("SELECT * FROM KF_V_AlertWareAge WHERE 1 = 1");
    if (!c.whCode.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND whcode = ?");
        s.args << c.whCode.trimmed();
    }
    addClassAndMaterial(d, s, c.classCode, c.material);
    if (!c.batch.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND batchnum = ?");
        s.args << c.batch.trimmed();
    }
    s.sql += QStringLiteral(" ORDER BY billnum");
    return s;
}

// Lays out its own columns instead of using materialCells(), since here the bill's date, number
// and warehouse come before the material.
AlertCells stockAgeCells(const RecordSet &rs, int row, const QDate &analysisDate)
{
    const QDate billed = cellDate(rs, row, u"billdate");
    AlertCells cells{{QStringLiteral("001"), billed.isValid() ? billed.toString(QStringLiteral("yyyy-MM-dd")) : QString()},
                     {QStringLiteral("002"), cellText(rs, row, u"billnum")},
                     {QStringLiteral("003"), cellText(rs, row, u"whname")},
                     {QStringLiteral("004"), cellText(rs, row, u"mnumber")},
                     {QStringLiteral("005"), cellText(rs, row, u"mname")},
                     {QStringLiteral("006"), cellText(rs, row, u"model")},
                     {QStringLiteral("007"), cellText(rs, row, u"primaryunitname")},
                     {QStringLiteral("008"), cellText(rs, row, u"batchnum")},
                     {QStringLiteral("009"), cellText(rs, row, u"endquan")}};
    // The day of the bill counts as day 1: a bill of 1 March analysed on 1 March has age 1, and on
    // 10 March age 10. If either date is invalid the age stays blank.
    cells.append({QStringLiteral("010"), billed.isValid() && analysisDate.isValid()
                                             ? QString::number(billed.daysTo(analysisDate) + 1)
                                             : QString()});
    cells.append({QStringLiteral("011"), cellText(rs, row, u"suppliername")});
    return cells;
}

} // namespace ly
