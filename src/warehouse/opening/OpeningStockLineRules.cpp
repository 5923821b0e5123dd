/*
 * Checks one grid line of an opening bill as its cells change, and once more as a whole for what
 * is still missing. The cell check dispatches on the column key and may rewrite other cells of the
 * line, so callers must show the map as it stands afterwards. The material check leaves the batch
 * and shelf-life flags in the working columns, and the batch, expiry and whole-line checks rely on
 * them; the material therefore has to be checked first.
 */
#include "warehouse/opening/OpeningStockLineRules.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseCellRules.h"

namespace ly {

namespace {

QString k(const char *key) { return QString::fromLatin1(key); }

// The sign check and the arithmetic both read cells through this, so they judge the same figure.
Decimal num(const QString &text) { return leadingDecimal(text); }

// The rules see a single line without its place in the grid, so the row is given as 0 and only the
// column carries meaning.
BillOutcome refuse(const QString &message, const char *column)
{
    return BillOutcome::refused(message).atCell(0, k(column));
}

// Accepted, with a word for the operator.
BillOutcome acceptedWith(const QString &message)
{
    // The outcome still counts as done, so the entry goes on; only the icon and the message tell
    // the operator that a cell was emptied.
    BillOutcome o = BillOutcome::done(message);
    o.icon = IconStop;
    return o;
}

BillOutcome checkMaterial(Connection &conn, const OpeningStockLineContext &w, OpeningStockCells &c, const QString &text)
{
    if (text.isEmpty()) {
        for (const char *col : {"002", "003", "004"})
            c[k(col)].clear();
        return BillOutcome::done();
    }
    // The text may be a code or a name. An exact code match sorts first: if "A1" is the code of
    // one material and the name of another, the one with the code wins. Among equal names the
    // lowest code is taken.
    const RecordSet rs = conn.query(QStringLiteral("SELECT MNumber, MName, Model, PrimaryUnitName, Ispcgl, Isbzqgl "
                                                   "FROM gy_material WHERE stopflag = 0 AND (MNumber = ? OR MName = ?) "
                                                   "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
                                        Dialect::limit(1),
                                    {text, text, text});
    if (rs.eof())
        return refuse(QStringLiteral("此物料编码不存在!"), "001");
    // Batch and expiry belong to the material that stood here before, so they go even when the
    // same material is confirmed again.
    c[k("006")].clear();
    c[k("010")].clear();
    // Replaces what was typed, so a material found by its name ends up in the cell as its code.
    c[k("001")] = rs.trimmed(u"MNumber");
    c[k("002")] = rs.trimmed(u"MName");
    c[k("003")] = rs.trimmed(u"Model");
    c[k("004")] = rs.trimmed(u"PrimaryUnitName");
    c[k("901")] = cellFlag(rs.toInt(u"Ispcgl") != 0);
    c[k("902")] = cellFlag(rs.toInt(u"Isbzqgl") != 0);
    recalcOpeningStockRow(c, k("007"), w.priceDecimals, w.amountDecimals);
    recalcOpeningStockRow(c, k("008"), w.priceDecimals, w.amountDecimals);
    return BillOutcome::done();
}

BillOutcome checkExpiry(const std::array<int, 8> &opt, const OpeningStockLineContext &w, OpeningStockCells &c,
                        const QString &text)
{
    // Without a material there are no flags to judge the date by, so this test has to come before
    // the one on the shelf-life flag.
    if (c.value(k("001")).trimmed().isEmpty()) {
        c[k("010")].clear();
        return acceptedWith(QStringLiteral("请先输入物料编码!"));
    }
    if (opt[KF_Quan] != 0 && !cellFlagSet(c.value(k("902"))))
        c[k("010")].clear();
    // The cell is read again because the step above may have emptied it, while `text` still holds
    // what was typed.
    if (c.value(k("010")).trimmed().isEmpty() || text.isEmpty())
        return BillOutcome::done();
    const std::optional<QDate> d = readTypedDate(text);
    if (!d)
        return refuse(invalidDateMessage(w.today), "010");
    // A date equal to the business date passes. Without a valid business date there is no lower
    // limit.
    if (w.businessDate.isValid() && *d < w.businessDate)
        return refuse(QStringLiteral("失效日期不能小于系统登录日期!"), "010");
    // Whatever form was typed, the cell keeps one uniform date format.
    c[k("010")] = d->toString(u"yyyy-MM-dd");
    return BillOutcome::done();
}

} // namespace

void recalcOpeningStockRow(OpeningStockCells &c, const QString &key, int priceDecimals, int amountDecimals)
{
    const Decimal q = num(c.value(k("007")));
    const Decimal p = num(c.value(k("008")));
    if (key == u"007" || key == u"008") {
        // A quantity of 4 at 2.5 gives 10. A zero product leaves the amount blank rather than
        // showing 0.
        const Decimal amount = q * p;
        c[k("009")] = amount.isZero() ? QString() : cellNumberText(amount, amountDecimals);
    } else if (key == u"009") {
        const Decimal a = num(c.value(k("009")));
        // The quantity test also guards the division. Amount 10 over quantity 4 sets the price to
        // 2.5; the typed amount itself is not recalculated from the rounded price.
        if (!q.isZero() && !a.isZero())
            c[k("008")] = cellNumberText(a / q, priceDecimals);
    }
}

BillOutcome checkOpeningStockCell(Connection &conn, const std::array<int, 8> &opt, const OpeningStockLineContext &w,
                                  OpeningStockCells &c, const QString &key)
{
    // A trimmed copy taken before any rule changes the cells; it does not follow later changes to
    // the map.
    const QString text = c.value(key).trimmed();
    if (key == u"001")
        return checkMaterial(conn, w, c, text);
    if (key == u"005") {
        if (text.isEmpty())
            return BillOutcome::done();
        return takeAreaCell(conn, w.warehouse, c);
    }
    if (key == u"006") {
        if (c.value(k("001")).trimmed().isEmpty()) {
            c[k("006")].clear();
            return acceptedWith(QStringLiteral("请先输入物料编码!"));
        }
        // With batch management off in the options the batch text is left as typed, whatever the
        // material's flag says.
        if (opt[KF_Batch] != 0 && !cellFlagSet(c.value(k("901"))))
            c[k("006")].clear();
        return BillOutcome::done();
    }
    if (key == u"007" || key == u"008" || key == u"009") {
        // The operator types what the warehouse holds: never a negative number.
        if (num(text) < Decimal())
            return refuse(key == u"007"   ? QStringLiteral("期初数量不能为负数!")
                          : key == u"008" ? QStringLiteral("期初单价不能为负数!")
                                          : QStringLiteral("期初金额不能为负数!"),
                          key.toLatin1().constData());
        // Runs only after the sign check, so a refused figure never reaches the other two cells.
        recalcOpeningStockRow(c, key, w.priceDecimals, w.amountDecimals);
        return BillOutcome::done();
    }
    if (key == u"010")
        return checkExpiry(opt, w, c, text);
    return BillOutcome::done();
}

// Stops at the first gap, in the order area, batch, expiry, so the operator is sent to one cell at
// a time. Cells holding only spaces count as empty. It reads the flags but no database, so they
// must be current.
BillOutcome checkOpeningStockLine(const std::array<int, 8> &opt, bool areaRequired, const OpeningStockCells &c)
{
    if (areaRequired && c.value(k("005")).trimmed().isEmpty())
        return refuse(QStringLiteral("仓库设置为货区管理,货区不能为空!"), "005");
    if (opt[KF_Batch] != 0 && cellFlagSet(c.value(k("901"))) && c.value(k("006")).trimmed().isEmpty())
        return refuse(QStringLiteral("此物料是批次管理,批号不能为空!"), "006");
    if (opt[KF_Quan] != 0 && cellFlagSet(c.value(k("902"))) && c.value(k("010")).trimmed().isEmpty())
        return refuse(QStringLiteral("此物料是保质期管理,失效日期不能为空!"), "010");
    return BillOutcome::done();
}

} // namespace ly
