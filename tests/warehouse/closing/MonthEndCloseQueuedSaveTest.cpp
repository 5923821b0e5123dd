#include "warehouse/closing/ClosedMonthFixture.h"

#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "warehouse/posting/StockBillCodes.h"

#include <functional>
#include <map>

using namespace ly;

namespace {

const QDate kApril15(2024, 4, 15);
const QDate kMay10(2024, 5, 10);
const QString kKeeper = QStringLiteral("张仓管");

std::string s(const QString &t) { return t.toStdString(); }

// What another workstation holds open while the action runs.
enum class Held {
    UndoOf02,  // April closed for all, its undo for 02 (every other warehouse stays closed in it)
    CloseOf02, // April closed by 01 and 03, the close of 02, which closes it as a whole
};

} // namespace

// A document action queued behind another workstation's month-end close or
// undo of April, which holds the calendar row and every warehouse row until
// it commits: the action is told what it is told after that commit. On
// SQLite the action waits for the writing transaction and gives the same
// verdicts. Besides the fixture's documents: an other receipt of 01 in
// April and one in May, and a transfer 01 -> 02 in May, all saved before
// April closed.
class DbSaveQueuedBehindClose : public ClosedMonthDb {
protected:
    void SetUp() override
    {
        ClosedMonthDb::SetUp();
        aprilReceipt = receiptInto(otherInKind(), "01", kApril15, "1");
        mayReceipt = receiptInto(otherInKind(), "01", kMay10, "1");
        TransferDraft d = smallTransfer(kMay10);
        mayTransfer = trSaved(d);
        closeApril(conn());
    }

    long long receiptInto(const NoSourceDocumentKind &kind, const char *warehouse, const QDate &date,
                          const char *quantity)
    {
        NoSourceDraft d = draftOf(warehouse, date, quantity);
        return nsSaved(kind, d);
    }
    static NoSourceDraft draftOf(const char *warehouse, const QDate &date, const char *quantity)
    {
        NoSourceDraft d = nsDraft(false, warehouse);
        d.date = date;
        d.lines = {nsLine("M1", quantity, QString::fromLatin1(warehouse) == u"01" ? "A1" : "B1")};
        return d;
    }
    TransferDraft smallTransfer(const QDate &date) const
    {
        TransferDraft d = trDraft("01", "02");
        d.date = date;
        d.lines = {trLine("M1", "1")};
        return d;
    }

    bool aprilClosedAsAWhole()
    {
        return conn().scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 4")).toInt() != 0;
    }
    void closeOrUndo02(Connection &c, bool close)
    {
        if (close)
            closeWarehouseMonth(c, kKeeper, april, QStringLiteral("02"));
        else
            undoWarehouseMonth(c, kKeeper, april, QStringLiteral("02"));
    }
    // April as the change held finds it: closed for all before an undo,
    // closed by 01 and 03 alone before the close of 02.
    void aprilBefore(Held held)
    {
        const bool closed = held == Held::UndoOf02;
        if (aprilClosedAsAWhole() != closed)
            inTransaction(conn(), [&] {
                closeOrUndo02(conn(), closed);
                return 0;
            });
    }

    // What the action told: "done" when it went through.
    QString queuedBehind(Held held, const std::function<BillOutcome(Connection &)> &action)
    {
        aprilBefore(held);
        const BillOutcome o = afterWaitingFor(
            params(), conn(),
            [&](Connection &c) {
                closeOrUndo02(c, held == Held::CloseOf02);
                return true;
            },
            action);
        return o ? QStringLiteral("done") : o.message;
    }

    // The documents of April without the close's mark.
    int unmarkedInApril()
    {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE kjYear = 2024 AND Period = 4 AND CheckFlag = 0"))
            .toInt();
    }
    // Per warehouse, what April's stock ledger counts in and out, and what
    // the documents of April add up to: "<warehouse> <in> <out>".
    std::map<QString, QString> aprilLedger()
    {
        std::map<QString, std::pair<Decimal, Decimal>> sums;
        const RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, ReceiptQuan, IssueQuan FROM KF_Ledger "
                                                         "WHERE KjYear = 2024 AND Period = 4"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            auto &[in, out] = sums[rs.text(r, 0).trimmed()];
            in = in + rs.dec(r, 1);
            out = out + rs.dec(r, 2);
        }
        return shown(sums);
    }
    std::map<QString, QString> aprilDocuments()
    {
        std::map<QString, std::pair<Decimal, Decimal>> sums;
        const RecordSet rs = conn().query(QStringLiteral("SELECT m.WhCode, m.BillCode, s.FactReceiptQuan, s.FactIssueQuan "
                                                         "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = "
                                                         "m.InOutMainID WHERE m.kjYear = 2024 AND m.Period = 4"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            auto &[in, out] = sums[rs.text(r, 0).trimmed()];
            if (isStockReceiptBillCode(rs.text(r, 1)))
                in = in + rs.dec(r, 2);
            else if (isStockIssueBillCode(rs.text(r, 1)))
                out = out + rs.dec(r, 3);
        }
        return shown(sums);
    }
    static std::map<QString, QString> shown(const std::map<QString, std::pair<Decimal, Decimal>> &sums)
    {
        std::map<QString, QString> out;
        for (const auto &[wh, q] : sums)
            if (!q.first.isZero() || !q.second.isZero())
                out[wh] = q.first.rounded(6).toString() + u' ' + q.second.rounded(6).toString();
        return out;
    }

    long long aprilReceipt = 0, mayReceipt = 0, mayTransfer = 0;
};

// The undo of April for 02 leaves 01 closed in April, and April the first
// open period: whatever it waited for, a save or an audit of 01 in April is
// refused with the warehouse's message, the same in May goes through, and
// 02 takes April's documents again. The close of 02 then closes April as a
// whole: a save into it is refused as a closed month. At the end, April
// closed for all, every document of April carries its mark and April's
// ledger counts each warehouse's documents.
TEST_F(DbSaveQueuedBehindClose, AnActionQueuedBehindACloseOrUndoIsToldAsAfterIt)
{
    const auto finishedGoods = [this](const char *warehouse, const QDate &date) {
        return [this, warehouse, date](Connection &c) {
            NoSourceDraft d = draftOf(warehouse, date, "3");
            return nsStoreOn(c, productInKind()).save(d);
        };
    };
    const auto audit = [this](long long id) {
        return [this, id](Connection &c) { return nsStoreOn(c, otherInKind()).audit(id); };
    };
    const auto newTransfer = [this](const QDate &date) {
        return [this, date](Connection &c) {
            TransferDraft d = smallTransfer(date);
            return trStoreOn(c).save(d);
        };
    };
    const auto editTransfer = [this](Connection &c) {
        TransferDraft d = *trStoreOn(c).load(mayTransfer);
        d.lines[0].quantity = Decimal(2);
        d.lines[0].typed = true;
        return trStoreOn(c).save(d);
    };
    const auto newStocktake = [this](Connection &c) {
        StocktakeDraft d = ClosedMonthDb::newStocktake(c, kMay10);
        return stOn(c).save(d);
    };
    const struct {
        const char *what;
        Held held;
        std::function<BillOutcome(Connection &)> run;
        QString told;
    } cases[] = {
        {"finished goods into 01 in April", Held::UndoOf02, finishedGoods("01", kApril15), kWarehouseClosedMessage},
        {"finished goods into 01 in May", Held::UndoOf02, finishedGoods("01", kMay10), QStringLiteral("done")},
        {"finished goods into 02 in April", Held::UndoOf02, finishedGoods("02", kApril15), QStringLiteral("done")},
        {"other receipt of 01 in April audited", Held::UndoOf02, audit(aprilReceipt), kWarehouseClosedMessage},
        {"other receipt of 01 in May audited", Held::UndoOf02, audit(mayReceipt), QStringLiteral("done")},
        {"new transfer 01 -> 02 in May", Held::UndoOf02, newTransfer(kMay10), QStringLiteral("done")},
        {"transfer 01 -> 02 of May edited", Held::UndoOf02, editTransfer, QStringLiteral("done")},
        {"new stocktake of 01 in May", Held::UndoOf02, newStocktake, QStringLiteral("done")},
        {"finished goods into 02 in April, behind the close", Held::CloseOf02, finishedGoods("02", kApril15),
         kStockPeriodClosedMessage},
        {"new transfer 01 -> 02 in May, behind the close", Held::CloseOf02, newTransfer(kMay10),
         QStringLiteral("done")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(queuedBehind(c.held, c.run)), s(c.told)) << c.what;

    aprilBefore(Held::UndoOf02);
    EXPECT_EQ(unmarkedInApril(), 0);
    EXPECT_EQ(aprilLedger(), aprilDocuments());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {aprilReceipt})
                  .toString()
                  .trimmed(),
              QString());
}
