/*
 * Checks a changed cell of a notice line and carries the change through to the cells that depend
 * on it. A material is looked up in the database and overwrites the goods cells; quantity, price
 * and amount pass through checkNoticeFigure to recalcNoticeLine. Receipt and return notices have
 * separate entry points but share the figure check and dropSourceLinks. The line is changed in
 * place, and some refusals leave a changed cell behind.
 */
#include "purchasing/notices/ReceiptNoticeLineRules.h"

#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"

namespace ly {

void dropSourceLinks(ReceiptNoticeLine &line, const QString &material)
{
    // Letter case does not count: "p001" keeps the links of "P001". The isEmpty test matters when
    // both sides are empty, as they compare equal and the links would otherwise stay.
    if (material.compare(line.sourceMaterial, Qt::CaseInsensitive) == 0 && !material.isEmpty())
        return;
    line.orderSubId = 0;
    line.receiptId = 0;
    line.receiptSubId = 0;
    line.sourceMaterial.clear();
}

void recalcNoticeLine(ReceiptNoticeLine &line, QStringView code, int priceDecimals, int amountDecimals)
{
    QString &qty = line.cells[5];
    QString &price = line.cells[6];
    QString &amount = line.cells[7];
    const Decimal q = leadingDecimal(qty.trimmed());
    const Decimal p = leadingDecimal(price.trimmed());
    const Decimal a = leadingDecimal(amount.trimmed());
    // A zero quantity empties the amount but leaves the price, so a quantity typed later still has
    // a price to multiply: 3 at 2.5 gives 7.5.
    if (code == u"006") {
        const Decimal v = q * p;
        amount = v.isZero() ? QString() : fixedText(v, amountDecimals);
    } else if (code == u"007") {
        // A zero price is tested first and leaves the quantity standing; the three are cleared
        // together only when there is a price but no quantity.
        if (p.isZero()) {
            price.clear();
            amount.clear();
        } else if (q.isZero()) {
            qty.clear();
            price.clear();
            amount.clear();
        } else {
            amount = fixedText(q * p, amountDecimals);
        }
    } else if (code == u"008") {
        if (q.isZero()) {
            qty.clear();
            price.clear();
            amount.clear();
        } else {
            // The quantity is not zero here, so the division is defined. The amount stays as typed
            // even when the price is rounded: 10 over 3 with two price decimals gives 3.33, and
            // the amount remains 10, not 9.99.
            const Decimal v = a / q;
            price = v.isZero() ? QString() : fixedText(v, priceDecimals);
        }
    }
}

BillOutcome checkNoticeFigure(ReceiptNoticeLine &line, int lineNumber, QStringView code, int priceDecimals,
                              int amountDecimals)
{
    const QString text = line.cell(code).trimmed();
    const auto refuse = [lineNumber, code](const QString &message) {
        return BillOutcome::refused(message).atCell(lineNumber, code.toString());
    };
    // An empty cell counts as zero and passes. A quantity then keeps its "0", while a price ends
    // up empty again because recalcNoticeLine clears it.
    const std::optional<Decimal> v = text.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(text);
    if (!v)
        return refuse(QStringLiteral("请输入数字!"));
    // Written before the sign test, so a refused negative number stays in the cell while the other
    // two figures are not recomputed.
    line.setCell(code, plainNumberText(*v));
    if (v->sign() < 0)
        return refuse(code == u"006"   ? QStringLiteral("数量不能小于零!")
                      : code == u"007" ? QStringLiteral("单价不能小于零!")
                                       : QStringLiteral("金额不能小于零!"));
    recalcNoticeLine(line, code, priceDecimals, amountDecimals);
    return BillOutcome::done();
}

ReceiptNoticeLineRules::ReceiptNoticeLineRules(Connection &conn, ReceiptNoticeContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

BillOutcome ReceiptNoticeLineRules::checkCell(QVector<ReceiptNoticeLine> &lines, int index, QStringView code,
                                              const ReceiptNoticeHeader &header)
{
    ReceiptNoticeLine &line = lines[index];
    const QString text = line.cell(code).trimmed();
    const int n = index + 1;
    const auto refuse = [n, code](const QString &message) {
        return BillOutcome::refused(message).atCell(n, code.toString());
    };

    if (code == u"001") {
        if (text.isEmpty()) {
            line.cells[1].clear();
            line.cells[2].clear();
            line.cells[3].clear();
            line.cells[10] = QStringLiteral("False");
            dropSourceLinks(line, QString());
            return BillOutcome::done();
        }
        // The same text may be one material's code and another's name; the CASE sorts the code
        // match first, and the first row is taken.
        RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, model, purunitname, ischeck FROM gy_material "
                                                  "WHERE (MNumber = ? OR MName = ?) AND ispurchase = 1 "
                                                  "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                                   {text, text, text});
        if (rs.eof())
            return refuse(kRnMaterialNotPurchasable);
        const QString found = rs.trimmed(u"MNumber");
        // Compared by the code found, not the text typed, so a material entered by name is caught
        // too. Nothing has been written yet, so a refusal leaves the line and its links as they
        // were.
        for (int i = 0; i < lines.size(); ++i)
            if (i != index && lines[i].material().compare(found, Qt::CaseInsensitive) == 0)
                return refuse(kRnMaterialTwice);
        line.cells[0] = found;
        line.cells[1] = rs.trimmed(u"MName");
        line.cells[2] = rs.trimmed(u"model");
        line.cells[3] = rs.trimmed(u"purunitname");
        line.cells[10] = rs.toInt(u"ischeck") != 0 ? QStringLiteral("True") : QStringLiteral("False");
        dropSourceLinks(line, found);
        return BillOutcome::done();
    }
    if (code == u"006" || code == u"007" || code == u"008")
        return checkNoticeFigure(line, n, code, ctx_.priceDecimals, ctx_.amountDecimals);
    if (code == u"009" && !text.isEmpty()) {
        // An expiry needs a batch to belong to: it is emptied, and the outcome points at the batch
        // cell instead of this one.
        if (line.cells[4].trimmed().isEmpty()) {
            line.cells[8].clear();
            return BillOutcome::refused(QStringLiteral("请先录入批号!")).atCell(n, QStringLiteral("005"));
        }
        const std::optional<QDate> expiry = readTypedDate(text);
        if (!expiry)
            return refuse(QStringLiteral("第(%1)条分录失效日期为非法公历日期!(格式:%2)")
                              .arg(n)
                              .arg(ctx_.businessDate.toString(QStringLiteral("yyyy-MM-dd"))));
        line.cells[8] = expiry->toString(QStringLiteral("yyyy-MM-dd"));
        // An expiry equal to the notice date passes, and an unreadable notice date skips the
        // comparison. A date refused as too early stays in the cell, already rewritten as
        // yyyy-MM-dd.
        const QDate noticeDate = parseDocumentDate(header.t(RnFieldDate));
        if (noticeDate.isValid() && noticeDate > *expiry)
            return refuse(QStringLiteral("失效日期不能小于收料日期!"));
    }
    return BillOutcome::done();
}

BillOutcome checkReturnNoticeCell(Connection &conn, const ReceiptNoticeContext &ctx,
                                  QVector<ReceiptNoticeLine> &lines, int index, QStringView code)
{
    ReceiptNoticeLine &line = lines[index];
    const QString text = line.cell(code).trimmed();
    const int n = index + 1;
    if (code == u"001") {
        if (text.isEmpty()) {
            line.batchFlag.clear();
            for (const char16_t *c : {u"002", u"003", u"004", u"005"})
                line.setCell(c, QString());
            dropSourceLinks(line, QString());
            return BillOutcome::done();
        }
        RecordSet rs = conn.query(QStringLiteral("SELECT MNumber, MName, model, purunitname, ispcgl FROM gy_material "
                                                 "WHERE (MNumber = ? OR MName = ?) AND ispurchase = 1 "
                                                 "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                                  {text, text, text});
        if (rs.eof())
            return BillOutcome::refused(kRnMaterialNotPurchasable).atCell(n, QStringLiteral("001"));
        const QString found = rs.trimmed(u"MNumber");
        for (int i = 0; i < lines.size(); ++i)
            if (i != index && lines[i].material() == found)
                return BillOutcome::refused(kRnMaterialTwice).atCell(n, QStringLiteral("001"));
        // A null flag is kept apart from "False" as empty text, though the batch check below
        // treats both alike.
        line.batchFlag = rs.isNull(u"ispcgl") ? QString()
                         : rs.toInt(u"ispcgl") != 0 ? QStringLiteral("True")
                                                     : QStringLiteral("False");
        line.setCell(u"001", found);
        line.setCell(u"002", rs.trimmed(u"MName"));
        line.setCell(u"003", rs.trimmed(u"model"));
        line.setCell(u"004", rs.trimmed(u"purunitname"));
        // The old batch goes even when the same material is entered again.
        line.setCell(u"005", QString());
        dropSourceLinks(line, found);
        return BillOutcome::done();
    }
    if (code == u"005") {
        // Judged by the flag kept on the line, without a query; anything but "True" empties the
        // batch, and the outcome is still a success.
        if (line.batchFlag.trimmed().compare(u"True", Qt::CaseInsensitive) != 0)
            line.setCell(u"005", QString());
        return BillOutcome::done();
    }
    if (code == u"006" || code == u"007" || code == u"008")
        return checkNoticeFigure(line, n, code, ctx.priceDecimals, ctx.amountDecimals);
    // Other columns, the expiry "009" among them, pass without a check.
    return BillOutcome::done();
}

} // namespace ly
