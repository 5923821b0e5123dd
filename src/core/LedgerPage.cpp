/*
 * Turns stock lines that have already been read into the rows of a ledger page, in one forward
 * pass that carries the running balance and the month and year totals. One overload of the builder
 * does that pass. The other first cuts each line's summary values down to the chosen fields, so
 * one reading can serve several choices. A definition's page reads its data for exactly the chosen
 * fields and goes straight to the pass.
 */
#include "core/LedgerPage.h"

namespace ly {

const QStringList &ledgerSummaryFields()
{
    static const QStringList fields{QStringLiteral("inoutclassname"), QStringLiteral("opertype"),
                                    QStringLiteral("deptname"),       QStringLiteral("personname"),
                                    QStringLiteral("maker"),          QStringLiteral("kfchecker"),
                                    QStringLiteral("operbillnum")};
    return fields;
}

const QStringList &ledgerSummaryCaptions()
{
    // Matched to the field names by position alone, so a field and its caption must be added,
    // removed or moved together.
    static const QStringList captions{QStringLiteral("收发类别"), QStringLiteral("业务类型"), QStringLiteral("部门"),
                                      QStringLiteral("业务员"),   QStringLiteral("制单人"),   QStringLiteral("审核人"),
                                      QStringLiteral("业务单号")};
    return captions;
}

QString ledgerSummaryText(const QStringList &values)
{
    QString text;
    // The comma follows even an empty value, which keeps the slots countable: "A " and "" give
    // "A,,".
    for (const QString &v : values)
        text += v.trimmed() + u',';
    return text;
}

LedgerPage buildLedgerPage(const Decimal &opening, const Decimal &yearReceiptBefore, const Decimal &yearIssueBefore,
                           const QVector<LedgerMove> &moves)
{
    LedgerPage page;
    page.opening = opening;
    page.closing = opening;
    // Movements earlier in the year do not count here: with a zero opening and no lines the page
    // is blank even if the year's totals are not zero.
    if (opening.isZero() && moves.isEmpty()) {
        page.rows.append(LedgerRow{.kind = LedgerRowKind::Blank});
        return page;
    }
    // The opening row, the lines, and two total rows for each of up to twelve periods.
    page.rows.reserve(moves.size() + 1 + 24);
    page.rows.append(LedgerRow{.kind = LedgerRowKind::Opening, .summary = QStringLiteral("期初结存"),
                               .balance = opening});

    Decimal balance = opening;
    Decimal yearIn = yearReceiptBefore, yearOut = yearIssueBefore;
    Decimal monthIn, monthOut;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const LedgerMove &m = moves.at(i);
        balance += m.receipt - m.issue;
        monthIn += m.receipt;
        monthOut += m.issue;
        page.rows.append(LedgerRow{.kind = LedgerRowKind::Move,
                                   .period = m.period,
                                   .billId = m.billId,
                                   .billCode = m.billCode,
                                   .date = m.billDate.isValid() ? m.billDate.toString(QStringLiteral("yyyy-MM-dd"))
                                                                : QString(),
                                   .billNum = m.billNum.trimmed(),
                                   .summary = ledgerSummaryText(m.summaryValues),
                                   .whName = m.whName.trimmed(),
                                   .areaName = m.areaName.trimmed(),
                                   .receipt = m.receipt,
                                   .issue = m.issue,
                                   .balance = balance});
        // Looks one line ahead for a change of period, so lines out of period order would give the
        // same period several month rows.
        const bool periodEnds = i + 1 == moves.size() || moves.at(i + 1).period != m.period;
        if (!periodEnds)
            continue;
        // The year takes in a month only once it is complete: 100 before the range, then months of
        // 5 and 4, shows 105 and 109.
        yearIn += monthIn;
        yearOut += monthOut;
        page.rows.append(LedgerRow{.kind = LedgerRowKind::MonthTotal, .summary = QStringLiteral("本月合计"),
                                   .receipt = monthIn, .issue = monthOut, .balance = balance});
        page.rows.append(LedgerRow{.kind = LedgerRowKind::YearTotal, .summary = QStringLiteral("本年累计"),
                                   .receipt = yearIn, .issue = yearOut, .balance = balance});
        monthIn = Decimal();
        monthOut = Decimal();
    }
    page.closing = balance;
    return page;
}

LedgerPage buildLedgerPage(const LedgerPageData &data, const QStringList &summaryFields)
{
    QVector<int> picked;
    // A name outside the known fields is dropped without a comma, while a known field that was not
    // read is kept as -1. Data read with deptname and maker, asked for maker and personname, picks
    // 1 and -1.
    for (const QString &f : summaryFields)
        if (ledgerSummaryFields().contains(f))
            picked << int(data.fields.indexOf(f));
    QVector<LedgerMove> moves = data.moves;
    for (LedgerMove &m : moves) {
        QStringList values;
        values.reserve(picked.size());
        for (const int i : std::as_const(picked))
            values << (i >= 0 ? m.summaryValues.value(i) : QString());
        // Replaced only after the loop, since the picked positions refer to the values as read.
        m.summaryValues = std::move(values);
    }
    return buildLedgerPage(data.opening, data.yearReceiptBefore, data.yearIssueBefore, moves);
}

LedgerDefinition::~LedgerDefinition() = default;

LedgerPage LedgerDefinition::page(Connection &conn, const LedgerConditions &c, const LedgerKey &key,
                                  const QStringList &summaryFields) const
{
    const LedgerPageData d = pageData(conn, c, key, summaryFields);
    return buildLedgerPage(d.opening, d.yearReceiptBefore, d.yearIssueBefore, d.moves);
}

} // namespace ly
