/*
 * Lets the user choose which audited delivery and return lines to invoice, and turns the choice
 * into an invoice draft. load reads a customer's lines with something left to invoice, toggle,
 * setQuantity, selectAll and clearAll set the quantity picked on a row, and accept checks the
 * whole choice and hands it out as a PickResult. fillInvoiceFromPick then takes the header from
 * the first picked delivery and builds the invoice lines. Both grouping steps look at neighbouring
 * rows, so they rely on the order in which load reads them.
 */
#include "sales/deliveries/DeliveryPicker.h"

#include "db/BulkRows.h"
#include "db/Connection.h"
#include "sales/deliveries/Delivery.h"

#include <QHash>

#include <map>

namespace ly {

namespace {

const QString kNoneSelected = QStringLiteral("请选定一个货物！");
const QString kMixedCurrencies = QStringLiteral("所选发货单的币种或汇率不一致,请分别开票!");

QString plain(const Decimal &d) { return d.toString(); }

} // namespace

DeliveryPicker::DeliveryPicker(const InvoiceKind &kind, bool cashNeedsReceivedMoney)
    : kind_(kind), cashNeedsReceivedMoney_(cashNeedsReceivedMoney)
{
}

std::pair<QString, QVariantList> DeliveryPicker::customerLookup(const Dialect &dialect) const
{
    // The same left-to-invoice condition as in load, but without its date and cash or credit
    // filters, so a customer offered here may still load no rows.
    QString sql = QStringLiteral("SELECT DISTINCT cusCode, cusname FROM Xs_V_ConsignBill WHERE Checker <> '' AND ") +
                  leftToInvoiceCondition(dialect, QString());
    if (kind_.pickReturns)
        sql += QStringLiteral(" AND BillType = 1");
    return {sql + QStringLiteral(" ORDER BY cusname"), {}};
}

void DeliveryPicker::load(Connection &conn, const QString &customerCode, const QDate &date, bool cash,
                          const ReadRange &range)
{
    // Remembered for accept, which passes it on to decide whether the invoice is a cash or a
    // credit one.
    cash_ = cash;
    QString sql = QStringLiteral("SELECT * FROM Xs_V_ConsignBill WHERE cusCode = ? AND Checker <> '' AND ") +
                  leftToInvoiceCondition(conn.dialect(), QString());
    QVariantList args{customerCode.trimmed()};
    if (date.isValid()) {
        // The condition and its argument are added together, which keeps the arguments in the
        // order of the placeholders.
        sql += QStringLiteral(" AND ConsignDate = ?");
        args << date;
    }
    if (cash) {
        sql += QStringLiteral(" AND ConsignFlag = 0");
        if (cashNeedsReceivedMoney_)
            sql += QStringLiteral(" AND returnmoneyflag = 1");
    } else {
        // On credit, a return passes whatever its kdflag, and so does a delivery with kdflag 0; a
        // delivery with kdflag 1 has to have ReceiveFlag 1 as well.
        sql += QStringLiteral(" AND ConsignFlag = 1 AND (kdflag = 0 OR BillType = 1 OR (kdflag = 1 AND ReceiveFlag = 1))");
    }
    if (kind_.pickReturns)
        sql += QStringLiteral(" AND BillType = 1");
    // Sorting by material first puts its lines next to each other. accept totals such runs and a
    // merged invoice joins them; in another order one material would fall into several groups.
    sql += QStringLiteral(" ORDER BY wareCode, ConsignDate, ConsignBillMainID, ConsignBillSubID");
    RecordSet rs = readWithinRange(conn, {sql, args}, range);
    rows_.clear();
    rows_.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        PickerRow r;
        r.consignId = rs.toInt64(u"ConsignBillMainID");
        r.consignSubId = int(rs.toInt64(u"ConsignBillSubID"));
        r.consignCode = rs.trimmed(u"ConsignCode");
        r.whName = rs.trimmed(u"Whname");
        r.wareCode = rs.trimmed(u"wareCode");
        r.mName = rs.trimmed(u"MName");
        r.model = rs.trimmed(u"Model");
        r.unitName = rs.trimmed(u"saleUnitName");
        r.received = rs.dec(u"Recquantity");
        r.invoiced = rs.dec(u"InvQuantity");
        r.price = rs.dec(u"taxUnitPrice");
        r.taxRate = rs.dec(u"taxrate");
        r.currencyCode = rs.trimmed(u"foreigncurrcode");
        r.rate = rs.dec(u"exchrate");
        rows_.append(r);
    }
}

void DeliveryPicker::toggle(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    PickerRow &r = rows_[row];
    // What is left is measured by size, so returns work as deliveries do: received -10 and
    // invoiced -4 leave 6. A row already picked, or with nothing left, ends up not picked.
    if (r.selected() || r.received.abs() - r.invoiced.abs() <= Decimal())
        r.quantity.reset();
    else
        r.quantity = r.remaining();
}

BillOutcome DeliveryPicker::setQuantity(int row, const QString &text)
{
    if (row < 0 || row >= rows_.size())
        return BillOutcome::done();
    PickerRow &r = rows_[row];
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        r.quantity.reset();
        return BillOutcome::done();
    }
    const std::optional<Decimal> parsed = Decimal::parse(t);
    if (!parsed)
        return BillOutcome::refused(QStringLiteral("数据格式有误!")).atCell(row + 1, QStringLiteral("010"));
    // The sign follows the received quantity, not the typed one: 3 and -3 both become -3 on a
    // return line.
    const Decimal q = r.received.sign() < 0 ? -parsed->abs() : parsed->abs();
    // With -10 received and -4 invoiced, 6 is taken as -6 and 7 is refused. A refusal keeps the
    // quantity picked before.
    if (q.abs() > r.received.abs() - r.invoiced.abs()) {
        // For a return the limit is negative, so the message says "not less than" instead of "not
        // more than".
        const QString head = r.received.sign() < 0 ? QStringLiteral("开票数量不能小于 ") : QStringLiteral("开票数量不能大于 ");
        return BillOutcome::refused(head + plain(r.remaining()) + QStringLiteral("  ")).atCell(row + 1, QStringLiteral("010"));
    }
    // A quantity of zero means not picked, the same as an empty cell.
    if (q.isZero())
        r.quantity.reset();
    else
        r.quantity = q;
    return BillOutcome::done();
}

void DeliveryPicker::selectAll()
{
    for (PickerRow &r : rows_) {
        // Quantities typed earlier are replaced by the full remainder.
        r.quantity.reset();
        if (r.received.abs() - r.invoiced.abs() > Decimal())
            r.quantity = r.remaining();
    }
}

void DeliveryPicker::clearAll()
{
    for (PickerRow &r : rows_)
        r.quantity.reset();
}

BillOutcome DeliveryPicker::accept(bool merge, PickResult &result) const
{
    int selected = 0;
    // Each run of a material with a selected line, named by its last line.
    for (int begin = 0; begin < rows_.size();) {
        int end = begin + 1;
        // Extends the run while the material stays the same; unpicked rows belong to the run but
        // add nothing to its total.
        while (end < rows_.size() && sameMaterial(rows_.at(begin), rows_.at(end)))
            ++end;
        Decimal total;
        bool any = false;
        for (int i = begin; i < end; ++i)
            if (rows_.at(i).selected()) {
                total += *rows_.at(i).quantity;
                any = true;
                ++selected;
            }
        const QString &name = rows_.at(end - 1).mName;
        begin = end;
        if (!any)
            continue;
        // The total of a material counts, not its single lines: a delivery of 10 with a return of
        // -3 passes at 7, while 3 with -5 is refused at -2. A total of zero is refused for both
        // kinds of invoice.
        if (!kind_.red() && total.sign() <= 0)
            return BillOutcome::refused(QStringLiteral("货物 ' ") + name + QStringLiteral(" ' 的开票数量必须大于零！"),
                                        IconInformation);
        if (kind_.red() && total.sign() >= 0)
            return BillOutcome::refused(QStringLiteral("货物 ' ") + name + QStringLiteral(" ' 的开票数量必须小于零！"),
                                        IconInformation);
    }
    if (selected == 0)
        return BillOutcome::refused(kNoneSelected, IconInformation);
    PickResult out;
    out.cash = cash_;
    out.merge = merge;
    out.sign = kind_.sign;
    for (const PickerRow &r : rows_) {
        if (!r.selected())
            continue;
        // An invoice has one currency and one rate in its header, so all picked lines have to
        // agree with the first.
        if (!out.lines.isEmpty() && (out.lines.first().currencyCode.compare(r.currencyCode, Qt::CaseInsensitive) != 0 ||
                                     out.lines.first().rate != r.rate))
            return BillOutcome::refused(kMixedCurrencies, IconInformation);
        out.lines.append(r);
    }
    // Written after the last check, so a refusal leaves the caller's result as it was.
    result = out;
    return BillOutcome::done();
}

// ---------------------------------------------------------------- fill

BillOutcome fillInvoiceFromPick(Connection &conn, const PickResult &pick, const InvoiceContext &ctx, InvoiceDraft &draft,
                                const ReadRange &range)
{
    if (pick.lines.isEmpty())
        return BillOutcome::done();
    // Department, salesperson, payment and remark come from the first picked delivery alone; those
    // of further deliveries are not read.
    const PickerRow &first = pick.lines.first();
    RecordSet head = readWithinRange(conn,
                                     {QStringLiteral("SELECT cusCode, SellTypeCode, deptCode, personCode, payCode, "
                                                     "foreigncurrcode, exchrate, ConVertFlag, remark FROM Xs_ConsignBillMain "
                                                     "WHERE ConsignBillMainID = ?"),
                                      {first.consignId}},
                                     range);
    if (head.recordCount() == 0)
        return BillOutcome::refused(invoiceSourceGoneMessage(first.consignCode, first.mName), IconInformation);
    // Header and lines are built aside and put into the draft at the very end, so a refusal on the
    // way leaves the draft untouched.
    InvoiceHeader h = draft.header;
    h.customerCode = head.trimmed(u"cusCode");
    h.sellTypeCode = head.trimmed(u"SellTypeCode");
    h.deptCode = head.trimmed(u"deptCode");
    h.personCode = head.trimmed(u"personCode");
    h.payCode = head.trimmed(u"payCode");
    h.currencyCode = head.trimmed(u"foreigncurrcode");
    h.rate = head.dec(u"exchrate");
    h.convertFlag = QString::number(head.toInt(u"ConVertFlag"));
    h.remark = head.trimmed(u"remark");
    h.credit = !pick.cash;

    // Groups of one material in the picker's order (one line each when not merged).
    QVector<QVector<PickerRow>> groups;
    for (const PickerRow &r : pick.lines) {
        // Picked lines of materials A, A, B give two invoice lines when merged and three when not.
        if (pick.merge && !groups.isEmpty() && DeliveryPicker::sameMaterial(groups.last().last(), r))
            groups.last().append(r);
        else
            groups.append({r});
    }
    // Every material's tax rate, in one statement however many lines.
    const auto folded = [](const QString &code) { return code.trimmed().toCaseFolded(); };
    std::map<QString, QString> codes;
    // Keyed by the code without regard to case, so a material picked on several lines is asked for
    // once.
    for (const QVector<PickerRow> &g : groups)
        codes.emplace(folded(g.last().wareCode), g.last().wareCode.trimmed());
    QVariantList asked;
    for (const auto &[key, code] : codes)
        asked << code;
    QHash<QString, Decimal> cess;
    queryByCodes(conn, QStringLiteral("SELECT m.MNumber, m.cess FROM %codes_from Xs_V_material m WHERE m.MNumber %codes_match"),
                 asked, {}, [&](RecordSet &m) {
                     for (m.moveFirst(); !m.eof(); m.moveNext())
                         cess.insert(folded(m.trimmed(u"MNumber")), m.dec(u"cess"));
                 });
    QVector<InvoiceLine> lines;
    for (const QVector<PickerRow> &g : groups) {
        const PickerRow &last = g.last();
        const auto rate = cess.constFind(folded(last.wareCode));
        // A material that the view no longer returns refuses the whole fill.
        if (rate == cess.constEnd())
            return BillOutcome::refused(invoiceSourceGoneMessage(last.consignCode, last.mName), IconInformation);
        InvoiceLine l;
        l.wareCode = last.wareCode;
        // The rate is the material's present one, not the taxRate read with the picker row, and is
        // turned from per cent into a fraction.
        l.taxRate = *rate / Decimal(100);
        Decimal amount;
        for (const PickerRow &r : g) {
            // The pick's sign is applied to every source as well as to the total, so the sources
            // add up to the line's quantity. A sign of -1 would turn a picked -5 into 5.
            const Decimal q = Decimal(pick.sign) * *r.quantity;
            l.sources.append({r.consignId, r.consignSubId, r.consignCode, r.wareCode, q});
            l.quantity += q;
            // Rounded per source line before adding: at two decimals, two lines of 1 at 0.333 give
            // 0.66, not the 0.67 of their rounded sum.
            amount += (q * r.price).rounded(ctx.amountDecimals);
        }
        // The last line's price is just the starting value for a merged line: 2 at 10 and 3 at 12
        // make 56 for 5, a price of 11.2.
        InvoiceLineNumbers n{l.quantity, last.price, amount, {}, {}, l.taxRate, {}};
        // One line prices itself from its price; a merged one from the amount of its lines.
        recalcInvoiceLine(n, g.size() == 1 ? InvoiceColumn::TaxPrice : InvoiceColumn::Whole, ctx.priceDecimals,
                          ctx.amountDecimals);
        l.taxUnitPrice = n.taxUnitPrice;
        l.wholeMoney = n.wholeMoney;
        l.taxMoney = n.taxMoney;
        l.invoiceMoney = n.invoiceMoney;
        l.unitPrice = n.unitPrice;
        lines.append(l);
    }
    draft.header = h;
    // Replaces the lines the draft had before; nothing is appended to them.
    draft.lines = lines;
    return BillOutcome::done();
}

} // namespace ly
