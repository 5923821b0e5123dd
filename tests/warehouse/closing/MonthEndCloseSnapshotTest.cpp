#include "warehouse/closing/ClosedMonthFixture.h"

#include "db/Connection.h"

#include <map>

using namespace ly;

namespace {

std::string s(const QStringList &rows) { return rows.join(u'\n').toStdString(); }

using Balances = std::map<QString, QString>; // place -> quantity

QString key(const QStringList &parts) { return parts.join(u'|'); }

std::string shown(const Balances &b)
{
    QStringList rows;
    for (const auto &[place, q] : b)
        rows << place + u' ' + q;
    return s(rows);
}

} // namespace

// The start rows the close of April carries into May, against what the
// stored documents add up to.
class DbMonthEndCloseSnapshot : public ClosedMonthDb {
protected:
    // May's start rows of the stock ledger (warehouse, material, area,
    // batch) or of the material ledger (warehouse, material, area).
    Balances startRows(bool material)
    {
        const RecordSet rs = conn().query(
            material ? QStringLiteral("SELECT WhCode, MNumber, MArea, '' AS BatchNum, StartQuan FROM KF_MateLedger "
                                      "WHERE KjYear = 2024 AND Period = 5")
                     : QStringLiteral("SELECT WhCode, MNumber, MArea, BatchNum, StartQuan FROM KF_Ledger "
                                      "WHERE KjYear = 2024 AND Period = 5"));
        Balances out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out[key({rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed(), rs.text(r, 2).trimmed(),
                     material ? QString() : rs.text(r, 3).trimmed()})] = rs.dec(r, 4).toString();
        return out;
    }

    // The same balances rebuilt here from every stored document line booked
    // up to April: stock receipts (1201-1203) add, issues (1204-1206) take
    // away; the material ledger counts the costed material receipts (1212)
    // instead of the stock receipts. Places that end at nothing have no row.
    Balances rebuilt(bool material)
    {
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT m.BillCode, m.WhCode, m.kjYear, m.Period, s.MNumber, s.MArea, s.BatchNum, s.FactReceiptQuan, "
            "s.FactIssueQuan FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID"));
        const QStringList receipts = material ? QStringList{QStringLiteral("1212")}
                                              : QStringList{QStringLiteral("1201"), QStringLiteral("1202"),
                                                            QStringLiteral("1203")};
        const QStringList issues{QStringLiteral("1204"), QStringLiteral("1205"), QStringLiteral("1206")};
        std::map<QString, Decimal> sums;
        for (int r = 0; r < rs.recordCount(); ++r) {
            const QString code = rs.text(r, 0).trimmed();
            const long long year = rs.toInt64(r, 2), period = rs.toInt64(r, 3);
            if (year == 0 || year > 2024 || (year == 2024 && period > 4))
                continue;
            const QString place = key({rs.text(r, 1).trimmed(), rs.text(r, 4).trimmed(), rs.text(r, 5).trimmed(),
                                       material ? QString() : rs.text(r, 6).trimmed()});
            if (receipts.contains(code))
                sums[place] += rs.dec(r, 7);
            else if (issues.contains(code))
                sums[place] -= rs.dec(r, 8);
        }
        Balances out;
        for (const auto &[place, q] : sums)
            if (!q.isZero())
                out[place] = q.toString();
        return out;
    }

    // Stock on hand by place: with nothing booked in May yet, May's stock
    // start rows.
    Balances onHand()
    {
        const RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, MNumber, MArea, BatchNum, EndQuan FROM Kf_NowQuan"));
        Balances out;
        for (int r = 0; r < rs.recordCount(); ++r)
            if (!rs.dec(r, 4).isZero())
                out[key({rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed(), rs.text(r, 2).trimmed(),
                         rs.text(r, 3).trimmed()})] = rs.dec(r, 4).toString();
        return out;
    }

    void expectStartRowsAreTheDocuments(const char *when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(shown(startRows(false)), shown(rebuilt(false)));
        EXPECT_EQ(shown(startRows(true)), shown(rebuilt(true)));
        EXPECT_EQ(shown(startRows(false)), shown(onHand()));
    }

    QStringList ledgerRows()
    {
        QStringList out = storedRows();
        out.removeIf([](const QString &row) { return !row.startsWith(u"KF_Ledger|") && !row.startsWith(u"KF_MateLedger|"); });
        return out;
    }
    long long count(const char *sql) { return conn().scalar(QString::fromLatin1(sql)).toLongLong(); }
};

// Closed, then every action on a document of April refused; the undo takes
// back exactly what the close wrote; April changed and closed again: each
// time May starts from what the documents add up to.
TEST_F(DbMonthEndCloseSnapshot, TheStartRowsAreTheDocumentsThroughRefusalsUndoAndASecondClose)
{
    const QStringList open = ledgerRows();
    closeApril(conn());
    ASSERT_FALSE(startRows(false).empty());
    expectStartRowsAreTheDocuments("closed");

    const QStringList closed = storedRows();
    for (const Action &a : actionsOnApril(QDate(2024, 5, 10))) {
        if (a.shownBeforeTransaction)
            ui->answer(ResultOk);
        EXPECT_FALSE(a.run(conn())) << a.what;
    }
    EXPECT_EQ(s(storedRows()), s(closed));

    undoApril(conn());
    EXPECT_EQ(s(ledgerRows()), s(open));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Gy_InOutMain WHERE CheckFlag <> 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 4 AND kfjzbz <> 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gy_warehouse WHERE EndDealFlagWh <> 0"), 0);

    TransferDraft edited = *trStore().load(t1);
    edited.lines[0].quantity = Decimal(6);
    edited.lines[0].money = Decimal(12);
    ASSERT_TRUE(trStore().save(edited));
    ASSERT_TRUE(stOn(conn()).undo(s1));
    ASSERT_TRUE(stOn(conn()).post(s3));
    ASSERT_TRUE(mrOn(conn()).remove(mr1));
    TransferDraft onward = trDraft("02", "03");
    onward.lines = {trLine("M1", "6", "B1", "")}; // 02/B1 ends at nothing
    trSaved(onward);
    closeApril(conn());
    expectStartRowsAreTheDocuments("closed again");
}
