/*
 * Builds the drafts, lines and stores that the tests of documents without a source share, and
 * checks the stock those documents leave behind. A test fills a draft from nsDraft and nsLine,
 * saves it through nsSaved, and compares stockTotals with what movedBy works out from the totals
 * taken before. expectDocumentsAddUp then sets the kept figures against ones derived again from
 * the stored documents. Everything except nsStoreOn runs on the fixture's own connection.
 */
#include "warehouse/no-source/NoSourceFixture.h"

#include "db/Connection.h"

#include <algorithm>

using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

namespace {

// Dereferences the parse result unchecked, so the text must be a valid number.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// The base set-up runs first because the row for M4 goes into the account set it prepares.
void NoSourceDbTest::SetUp()
{
    SellOutDbTest::SetUp();
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M4")},
                                                     {QStringLiteral("MName"), QStringLiteral("样品")},
                                                     {QStringLiteral("issale"), 0}});
}

// Takes the connection as a parameter so that a test can run a store on one other than conn(). The
// business date equals the date nsDraft gives, so a plain draft is dated on the business day.
ly::NoSourceStore NoSourceDbTest::nsStoreOn(Connection &c, const ly::NoSourceDocumentKind &kind) const
{
    ly::NoSourceStore s(c, context(), kind);
    s.setBusinessDate(QDate(2024, 4, 15));
    return s;
}

ly::NoSourceDraft NoSourceDbTest::nsDraft(bool red, const char *warehouse)
{
    ly::NoSourceDraft d;
    d.red = red;
    d.warehouse = QString::fromLatin1(warehouse);
    d.date = QDate(2024, 4, 15);
    return d;
}

// The price is fixed at 2, so a quantity of "5" gives money 10. An empty batch suits materials
// that are not batch-managed.
ly::NoSourceLine NoSourceDbTest::nsLine(const char *material, const char *quantity, const char *area, const char *batch)
{
    ly::NoSourceLine l;
    l.material = QString::fromLatin1(material);
    l.quantity = dec(quantity);
    l.area = QString::fromLatin1(area);
    l.batch = QString::fromLatin1(batch);
    l.price = dec("2");
    l.money = l.quantity * l.price;
    return l;
}

// The id is read from the draft after the save, which fills it in. A refused save fails the test
// with the store's message but does not stop it.
long long NoSourceDbTest::nsSaved(const ly::NoSourceDocumentKind &kind, ly::NoSourceDraft &d)
{
    const ly::BillOutcome o = nsStore(kind).save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

std::map<QString, QString> NoSourceDbTest::stockTotals()
{
    std::map<QString, QString> t;
    for (const auto &[k, v] : totals())
        if (k.startsWith(u"stock|") || k.startsWith(u"now|"))
            t[k] = v;
    return t;
}

std::map<QString, QString> NoSourceDbTest::movedBy(std::map<QString, QString> before,
                                                   const ly::NoSourceDocumentKind &kind, const ly::NoSourceDraft &d)
{
    // A blue receipt and a red issue add stock (+1), a red receipt and a blue issue take it (-1).
    // Draft quantities therefore stay positive on red documents too.
    const Decimal sign((kind.flow == ly::StockFlow::Receipt) == !d.red ? 1 : -1);
    const auto add = [&](const QString &key, const Decimal &q) {
        const Decimal v = *Decimal::parse(before.count(key) ? before[key] : QStringLiteral("0")) + q;
        // A place that comes to zero loses its key instead of keeping "0", so a place emptied by
        // the document must be absent from the totals compared with this map.
        if (v.isZero())
            before.erase(key);
        else
            before[key] = v.toString();
    };
    for (const ly::NoSourceLine &l : d.lines) {
        // Keys are built in upper case, so a line typed in lower case still moves the same entry.
        const QString m = l.material.toUpper();
        add(QStringList{QStringLiteral("stock"), d.warehouse.toUpper(), l.area.toUpper(), m, l.batch.toUpper()}.join(u'|'),
            sign * l.quantity);
        add(QStringLiteral("now|") + m, sign * l.quantity);
    }
    return before;
}

void NoSourceDbTest::expectDocumentsAddUp(const char *when)
{
    SCOPED_TRACE(when);
    Connection &c = conn();
    const std::map<QString, QString> kept = stockTotals();
    std::map<QString, QString> rebuilt;
    {
        // The rebuild is only looked at: the rollback restores the kept figures, and the checks
        // below read those.
        ly::Transaction t(c);
        c.callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        rebuilt = stockTotals();
        t.rollback();
    }
    EXPECT_EQ(kept, rebuilt);

    // Of what a batch's lines drew, the part above zero went out of its
    // source lines (the opening stock's among them), the part below is held
    // by the batch.
    RecordSet batches = c.query(QStringLiteral(
        "SELECT m.WhCode, s.MNumber, s.BatchNum, "
        "SUM(CASE WHEN m.InOutFlag = 0 THEN s.FactIssueQuan WHEN s.FactReceiptQuan < 0 THEN -s.FactReceiptQuan "
        "ELSE 0 END) AS Drawn, SUM(s.AddupIssueQuan) + COALESCE((SELECT SUM(o.IssueQuan) FROM Kf_StartSub o "
        "JOIN Kf_StartMain h ON h.StartMainId = o.StartMainId WHERE h.WhCode = m.WhCode AND o.MNumber = s.MNumber "
        "AND o.BatchNum = s.BatchNum), 0) AS Taken, "
        "(SELECT SUM(u.LeftQuan) FROM KF_BatchUnassigned u WHERE u.WhCode = m.WhCode AND u.MNumber = s.MNumber "
        "AND u.BatchNum = s.BatchNum) AS Held "
        "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
        "WHERE s.BatchNum <> '' GROUP BY m.WhCode, s.MNumber, s.BatchNum"));
    for (batches.moveFirst(); !batches.eof(); batches.moveNext()) {
        // With 5 issued and 2 given back by a red issue, Drawn is 3, so Taken must be 3 and Held
        // 0. With only the red issue of 2, Drawn is -2, so Taken must be 0 and Held 2.
        const Decimal drawn = batches.dec(u"Drawn");
        EXPECT_EQ(batches.dec(u"Taken").toString(), std::max(drawn, Decimal()).toString())
            << batches.trimmed(u"BatchNum").toStdString();
        EXPECT_EQ(batches.dec(u"Held").toString(), std::max(-drawn, Decimal()).toString())
            << batches.trimmed(u"BatchNum").toStdString();
    }

    // Turns a five-column result, two ids and three texts, into comparable strings. Row order
    // counts in the comparison, so both queries sort by document and line id.
    const auto rows = [&](const QString &sql) {
        QStringList out;
        const RecordSet rs = c.query(sql);
        for (int r = 0; r < rs.recordCount(); ++r)
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(rs.toInt64(r, 0))
                       .arg(rs.toInt64(r, 1))
                       .arg(rs.text(r, 2).trimmed(), rs.text(r, 3).trimmed(), rs.text(r, 4).trimmed());
        return out;
    };
    EXPECT_EQ(rows(QStringLiteral("SELECT FatherTableNum, SubTableNum, WhCode, MNumber, BatchNum FROM KF_Batch "
                                  "WHERE isqc = 1 ORDER BY FatherTableNum, SubTableNum")),
              rows(QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, m.WhCode, s.MNumber, s.BatchNum "
                                  "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                  "WHERE m.InOutFlag = 1 AND s.BatchNum <> '' AND s.FactReceiptQuan > 0 "
                                  "ORDER BY s.InOutMainID, s.InOutSubID")));
}

// The column name is put into the SQL as it stands, while the id is bound. A document that is gone
// gives an empty text.
QString NoSourceDbTest::storedText(long long id, const char *column)
{
    return RecordSet::variantText(conn().scalar(QStringLiteral("SELECT %1 FROM Gy_InOutMain WHERE InOutMainID = ?")
                                                    .arg(QString::fromLatin1(column)),
                                                {id}))
        .trimmed();
}
