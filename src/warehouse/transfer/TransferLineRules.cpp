/*
 * Checks one edited cell of a transfer line and fills in what follows from it. checkTransferCell
 * picks the check by column key; that check either returns a refusal naming a cell or changes the
 * cell map in place. The checks share state through the working columns: the material and area
 * checks write the flags and area codes that the batch, quantity and expiry checks read later.
 * recalcRow keeps price, money and plan money in step. checkTransferLine is a separate last check
 * on the whole line.
 */
#include "warehouse/transfer/TransferLineRules.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/transfer/Transfer.h"

namespace ly {

namespace {

QString k(const char *key) { return QString::fromLatin1(key); }

// QMap::value gives an empty text for a key the line does not hold and does not insert it, so
// reading a cell never adds one.
Decimal num(const TransferCells &c, const char *key) { return leadingDecimal(c.value(k(key))); }

QString text(const TransferCells &c, const char *key) { return c.value(k(key)).trimmed(); }

// "1" (as the material stores it) or "True"; an empty flag counts as false.
bool flagOn(const QString &flag)
{
    const QString f = flag.trimmed();
    return f == u"1" || f.compare(u"true", Qt::CaseInsensitive) == 0;
}

// The row is given as 0 because these checks see a single line and are not told its place in the
// grid.
BillOutcome refuse(const QString &message, const char *column)
{
    return BillOutcome::refused(message).atCell(0, k(column));
}

// A number as the grid writes it: rounded, no thousands separator, and a
// bare point with no decimals; empty for 0.
QString numberText(const Decimal &value, int decimals)
{
    // Rounding comes before the zero test, so 0.004 at two decimals gives an empty cell, not 0.00.
    // With no decimals, 12 is written as "12.".
    const Decimal v = value.rounded(decimals);
    if (v.isZero())
        return QString();
    const QString t = v.toString(decimals);
    return decimals <= 0 ? t + u'.' : t;
}

// A changed quantity keeps the money and derives the price from it (and
// the plan money from the plan price); a changed price derives the money; a
// changed money derives the price, never emptying it.
void recalcRow(TransferCells &c, const char *key, const TransferLineContext &w)
{
    // With quantity 4 and money 10, a changed quantity gives price 10 / 4 = 2.5. If the price is
    // then changed to 3, money becomes 12. Each division is guarded against a zero quantity.
    const Decimal q = num(c, "008");
    const QString changed = k(key);
    if (changed == u"008") {
        if (!q.isZero())
            c[k("010")] = numberText(num(c, "012") / q, w.priceDecimals);
        // This stands outside the zero guard because it only multiplies: a quantity of 0 empties
        // the plan money.
        c[k("011")] = numberText(q * num(c, "009"), w.amountDecimals);
    } else if (changed == u"010") {
        if (!q.isZero())
            c[k("012")] = numberText(q * num(c, "010"), w.amountDecimals);
    } else if (changed == u"012" && !q.isZero()) {
        // A tiny quotient can round to nothing: money 0.01 over quantity 1000 is 0.00001, empty at
        // four decimals, and the old price then stays.
        const QString price = numberText(num(c, "012") / q, w.priceDecimals);
        if (!price.isEmpty())
            c[k("010")] = price;
    }
}

BillOutcome checkMaterial(Connection &conn, const TransferLineContext &w, TransferCells &c, const QString &typed)
{
    // Emptying the material is accepted and clears its name, model and unit. In a marked row
    // checkLinePlace then refuses a batch or quantity until a material is entered again.
    if (typed.isEmpty()) {
        for (const char *col : {"002", "003", "004"})
            c[k(col)].clear();
        return BillOutcome::done();
    }
    // The text may be a code or a name. The CASE ranks a code match first, so if "100" is one
    // material's code and another's name, the code wins. Materials with the stop flag set are not
    // found.
    const RecordSet m = conn.query(QStringLiteral("SELECT MNumber, MName, Model, PrimaryUnitName, ispcgl, isbzqgl, "
                                                  "planprice FROM gy_material WHERE COALESCE(stopflag, 0) = 0 "
                                                  "AND (MNumber = ? OR MName = ?) "
                                                  "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
                                       Dialect::limit(1),
                                   {typed, typed, typed});
    if (m.eof())
        return refuse(QStringLiteral("此物料编码不存在!"), "001");
    c[k("001")] = m.trimmed(u"MNumber");
    c[k("002")] = m.trimmed(u"MName");
    c[k("003")] = m.trimmed(u"Model");
    c[k("004")] = m.trimmed(u"PrimaryUnitName");
    c[k("901")] = QString::number(m.toInt(u"ispcgl") != 0 ? 1 : 0);
    c[k("902")] = QString::number(m.toInt(u"isbzqgl") != 0 ? 1 : 0);
    if (const Decimal plan = m.dec(u"planprice"); !plan.isZero() && w.priceMode2.trimmed() == kWarehousePlanPriceMode)
        c[k("009")] = plan.toString();
    // The plan price is set before this loop, so the quantity step computes plan money from it.
    // The order then lets money lead: with quantity 3 and money 10, price becomes 3.3333, money
    // 9.9999 rounds back to 10.00, and price stays 3.3333.
    for (const char *col : {"008", "010", "012"})
        recalcRow(c, col, w);
    return BillOutcome::done();
}

// A leaf area of the side's warehouse, by its code or its name. An emptied
// name takes its code along, so that no area the operator no longer sees
// is stored.
BillOutcome checkArea(Connection &conn, const QString &warehouse, TransferCells &c, const QString &typed,
                      const char *nameKey, const char *codeKey)
{
    if (typed.isEmpty()) {
        c[k(codeKey)].clear();
        return BillOutcome::done();
    }
    // Name and code are replaced together, and only after a match, so an accepted entry never
    // pairs one area's name with another's code.
    const std::optional<StorageArea> a = CheckStorageArea(conn, warehouse, typed);
    if (!a)
        return refuse(kTransferAreaMessage, nameKey);
    c[k(nameKey)] = a->name.trimmed();
    c[k(codeKey)] = a->code.trimmed();
    return BillOutcome::done();
}

// The material and both areas a batch or a quantity needs first.
BillOutcome checkLinePlace(const WarehouseContext &ctx, const TransferLineContext &w, const TransferCells &c)
{
    if (text(c, "001").isEmpty())
        return refuse(QStringLiteral("请先输入物料!"), "001");
    // An area is asked for only when the account set keeps areas and its column is shown;
    // otherwise the operator would be sent to a cell that is not there.
    if (ctx.stockOptions[KF_Area] == 1) {
        if (w.areaShown1 && text(c, "005").isEmpty())
            return refuse(QStringLiteral("请先输入转出货区!"), "005");
        if (w.areaShown2 && text(c, "006").isEmpty())
            return refuse(QStringLiteral("请先输入转入货区!"), "006");
    }
    return BillOutcome::done();
}

BillOutcome checkBatch(Connection &conn, const WarehouseContext &ctx, const TransferLineContext &w, TransferCells &c)
{
    if (!w.marked)
        return BillOutcome::done();
    if (BillOutcome o = checkLinePlace(ctx, w, c); !o)
        return o;
    // An empty flag leaves the batch as typed, whereas a flag of 0 goes on to the next step and
    // clears it.
    if (ctx.stockOptions[KF_Batch] != 1 || text(c, "901").isEmpty())
        return BillOutcome::done();
    if (!flagOn(c.value(k("901")))) {
        c[k("007")].clear();
        return BillOutcome::done();
    }
    const QString batch = text(c, "007");
    // An empty batch passes here, so the cell can be left blank for now; checkQuantity and
    // checkTransferLine are what insist on it.
    if (!batch.isEmpty() && !BatchHasStockToIssue(conn, w.warehouse1, text(c, "001"), batch))
        return refuse(QStringLiteral("此批号不存在!"), "007");
    return BillOutcome::done();
}

BillOutcome checkQuantity(Connection &conn, const WarehouseContext &ctx, const TransferLineContext &w,
                          TransferCells &c)
{
    if (!w.marked)
        return BillOutcome::done();
    const std::array<int, 8> &opt = ctx.stockOptions;
    if (BillOutcome o = checkLinePlace(ctx, w, c); !o)
        return o;
    const bool batchManaged = opt[KF_Batch] == 1 && flagOn(c.value(k("901")));
    if (batchManaged && text(c, "007").isEmpty())
        return refuse(QStringLiteral("请先输入批号!"), "007");
    // The whole text must be a storable number before num reads it for the arithmetic.
    const QString typed = text(c, "008");
    if (!typed.isEmpty() && !storedNumber(typed))
        return refuse(notANumberMessage(QStringLiteral("数量")), "008");
    const Decimal q = num(c, "008");
    if (q.isZero())
        return refuse(QStringLiteral("数量不能为0!"), "008");
    // These two tests come before the plain refusal of negatives and so decide the message: -5
    // with money 20 is told about the sign of the money, -5 with money 0 about the transfer. Money
    // of 0 passes both.
    const Decimal money = num(c, "012");
    if (money.sign() > 0 && q.sign() < 0)
        return refuse(QStringLiteral("金额为正值,数量不允许为负值!"), "008");
    if (money.sign() < 0 && q.sign() > 0)
        return refuse(QStringLiteral("金额为负值,数量不允许为正值!"), "008");
    // A transfer moves goods one way only; the save refuses it too.
    if (q.sign() < 0)
        return refuse(kTransferNegativeMessage, "008");
    // The key takes the area's code from "900", not the name shown in "005".
    const StockKey key{w.warehouse1.trimmed(), text(c, "900"), text(c, "001"), text(c, "007")};
    const StockLine line{0, key.material, key.area, key.batch, q.rounded(Dialect::kQuantityScale), 0};
    // A value coming back means the stock is short, and it is the available amount the message
    // tells. No value means the quantity may stand.
    if (const std::optional<Decimal> available =
            stockShortAtLine(conn, StockFlow::Issue, key.warehouse, w.issueId, w.shown, line))
        return refuse(StockShortage(key.material, *available).message(), "008");
    if (opt[KF_Alart] == 1)
        WarnStockLimits(conn, stockLimitSource(opt[KF_HLFlag]), key, q, StockMove::Issue, w.issueId);
    // Reached only by an accepted quantity, so a refused one leaves price and plan money as they
    // were.
    recalcRow(c, "008", w);
    return BillOutcome::done();
}

BillOutcome checkMoney(const TransferLineContext &w, TransferCells &c)
{
    // The mirror of the sign tests in checkQuantity, for when money is typed last. With quantity 0
    // any money passes, and recalcRow then leaves the price alone.
    const Decimal q = num(c, "008");
    const Decimal money = num(c, "012");
    if (q.sign() > 0 && money.sign() < 0)
        return refuse(QStringLiteral("数量为正值,金额不允许为负值!"), "012");
    if (q.sign() < 0 && money.sign() > 0)
        return refuse(QStringLiteral("数量为负值,金额不允许为正值!"), "012");
    recalcRow(c, "012", w);
    return BillOutcome::done();
}

BillOutcome checkExpiry(const WarehouseContext &ctx, const TransferLineContext &w, TransferCells &c)
{
    if (text(c, "001").isEmpty()) {
        // Told, yet the cell passes: there is nothing to date.
        ShowMsg(QStringLiteral("请先输入物料编码!"), MsgOk, IconStop);
        c[k("013")].clear();
        return BillOutcome::done();
    }
    if (ctx.stockOptions[KF_Quan] != 1)
        return BillOutcome::done();
    // Clearing the cell first makes the read below find it empty, so a date typed for a material
    // without shelf life is dropped without a message.
    if (!flagOn(c.value(k("902"))))
        c[k("013")].clear();
    const QString typed = text(c, "013");
    if (typed.isEmpty())
        return BillOutcome::done();
    const std::optional<QDate> d = readTypedDate(typed);
    if (!d)
        return refuse(invalidDateMessage(w.today), "013");
    // A date equal to the business date passes. Without a valid business date there is nothing to
    // compare with, and the test is skipped.
    if (w.businessDate.isValid() && *d < w.businessDate)
        return refuse(kTransferExpiryBeforeLoginMessage, "013");
    // Whatever form was typed, the cell ends up holding the ISO form.
    c[k("013")] = d->toString(u"yyyy-MM-dd");
    return BillOutcome::done();
}

} // namespace

BillOutcome checkTransferCell(Connection &conn, const WarehouseContext &ctx, const TransferLineContext &w,
                              TransferCells &c, const QString &key)
{
    const QString typed = c.value(key).trimmed();
    if (key == u"001")
        return checkMaterial(conn, w, c, typed);
    if (key == u"005")
        return checkArea(conn, w.warehouse1, c, typed, "005", "900");
    if (key == u"006")
        return checkArea(conn, w.warehouse2, c, typed, "006", "903");
    if (key == u"007")
        return checkBatch(conn, ctx, w, c);
    if (key == u"008")
        return checkQuantity(conn, ctx, w, c);
    // A price is never refused; it just carries through to the money.
    if (key == u"010") {
        recalcRow(c, "010", w);
        return BillOutcome::done();
    }
    if (key == u"012")
        return checkMoney(w, c);
    if (key == u"013")
        return checkExpiry(ctx, w, c);
    // A column with no rule of its own is accepted as typed.
    return BillOutcome::done();
}

// Catches the line whose batch cell was left blank, which checkBatch lets through. It works from
// the cells and options alone, without a database.
BillOutcome checkTransferLine(const WarehouseContext &ctx, const TransferCells &c)
{
    if (ctx.stockOptions[KF_Batch] == 1 && flagOn(c.value(k("901"))) && text(c, "007").isEmpty())
        return refuse(kTransferBatchRequiredMessage, "007");
    return BillOutcome::done();
}

} // namespace ly
