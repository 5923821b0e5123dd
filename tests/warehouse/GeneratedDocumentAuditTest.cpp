// The receipt and the issue a transfer writes, and the gain and loss
// documents of a stocktake, are audited and unaudited by the storekeeper in
// the other receipt and other issue windows, while edit and delete stay
// refused to them by hand; the documents that wrote them read the audit as
// their Parts say: the transfer refuses a change while one is audited, the
// stocktake's undo takes audited documents back with the rest.
#include "warehouse/stocktake/StocktakeFixture.h"
#include "warehouse/transfer/TransferFixture.h"

#include "core/Session.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/transfer/TransferWindow.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QTest>

#include <functional>
#include <memory>

using namespace ly;

namespace {

// The warehouse windows of `Base` (a fixture of the documents without a
// source), opened on a stored document as a list opens them.
template <class Base>
class GeneratedDocuments : public WarehouseWindowTest<Base, QWidget> {
protected:
    void TearDown() override
    {
        windows_.clear();
        WarehouseWindowTest<Base, QWidget>::TearDown();
    }

    template <class W>
    W &openStored(long long id, const QString &condition = QStringLiteral(" where 1=1"))
    {
        auto w = std::make_unique<W>();
        DocumentOpen how;
        how.Str_CallParam = OpenMode::FromList;
        how.Lng_OpenBillID = id;
        how.Str_PassQueryCondi = {condition, {}};
        w->setWindowParams(how);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_EQ(w->billId(), id);
        W &shown = *w;
        windows_.push_back(std::move(w));
        return shown;
    }

    // The one message `key` tells, or none.
    QString told(DocumentWindow &w, const char *key)
    {
        const qsizetype before = this->ui->texts().size();
        this->ui->answer(ResultOk);
        w.runToolbarAction(QString::fromLatin1(key));
        EXPECT_LE(this->ui->texts().size(), before + 1) << this->ui->texts().join(u'|').toStdString();
        return this->ui->texts().size() > before ? this->ui->texts().last() : QString();
    }

    // 审核 of generated document `id` in its window W: the auditor written
    // and shown, nothing told, no stock moved; then 修改 refused as audited
    // and 删除 as written by the system, the document kept.
    template <class W>
    W &auditedInItsWindow(long long id)
    {
        const auto stock = this->stockTotals();
        W &w = openStored<W>(id);
        const int checker = W::kind().fields.checker;
        EXPECT_TRUE(w.button(QStringLiteral("shsh"))->isEnabled());
        EXPECT_EQ(told(w, "shsh"), QString());
        EXPECT_EQ(this->storedText(id, "KFChecker"), QStringLiteral("张仓管"));
        EXPECT_EQ(w.headerText(checker), QStringLiteral("张仓管"));
        EXPECT_FALSE(w.button(QStringLiteral("shsh"))->isEnabled());
        EXPECT_TRUE(w.button(QStringLiteral("shqs"))->isEnabled());
        EXPECT_EQ(told(w, "xg"), kWarehouseDocumentAudited);
        EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
        EXPECT_EQ(told(w, "sc"), kSystemGeneratedMessage);
        EXPECT_EQ(this->conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toInt(),
                  1);
        EXPECT_EQ(this->stockTotals(), stock);
        return w;
    }

    // 弃审 in the same window: the auditor cleared; 修改 is then refused as
    // written by the system.
    template <class W>
    void unauditedInItsWindow(W &w)
    {
        const long long id = w.billId();
        EXPECT_EQ(told(w, "shqs"), QString());
        EXPECT_EQ(this->storedText(id, "KFChecker"), QString());
        EXPECT_EQ(w.headerText(W::kind().fields.checker), QString());
        EXPECT_TRUE(w.button(QStringLiteral("shsh"))->isEnabled());
        EXPECT_EQ(told(w, "xg"), kSystemGeneratedMessage);
        EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    }

    std::vector<std::unique_ptr<QWidget>> windows_;
};

class DbTransferGeneratedAudit : public GeneratedDocuments<TransferDbTest> {
protected:
    void SetUp() override
    {
        GeneratedDocuments::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    }
};

class DbStocktakeGeneratedAudit : public GeneratedDocuments<StocktakeDbTest> {};

} // namespace

// Either generated document audited keeps the transfer as it is: its
// window's 修改 and the store's edit, save and delete are refused in the
// Part's words; unaudited, the transfer may be changed again.
TEST_F(DbTransferGeneratedAudit, TheGeneratedDocumentsAreAuditedAndTheTransferThenRefusesAChange)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M2", "3", "A1", "B1", "P1"), trLine("M1", "4")};
    const long long id = trSaved(d);
    const QString frozen = kTransferGeneratedFrozenMessage;
    const auto refusedWhileAudited = [&] {
        KF_FrmDBD &t = openStored<KF_FrmDBD>(id);
        EXPECT_EQ(told(t, "xg"), frozen);
        EXPECT_EQ(t.operStatus(), QStringLiteral("1"));
        EXPECT_EQ(trStore().editable(id).message, frozen);
        TransferDraft changed = *trStore().load(id);
        changed.lines[1].quantity = *Decimal::parse(u"2");
        EXPECT_EQ(trStore().save(changed).message, frozen);
        EXPECT_EQ(trStore().remove(id).message, frozen);
    };

    struct Side {
        const char *what;
        long long doc;
        bool receipt;
    };
    for (const Side &s : {Side{"receipt", d.inMainId, true}, Side{"issue", d.outMainId, false}}) {
        SCOPED_TRACE(s.what);
        const auto stock = stockTotals();
        if (s.receipt) {
            KF_FrmOtherIn &w = auditedInItsWindow<KF_FrmOtherIn>(s.doc);
            refusedWhileAudited();
            unauditedInItsWindow(w);
        } else {
            KF_FrmOtherOut &w = auditedInItsWindow<KF_FrmOtherOut>(s.doc);
            refusedWhileAudited();
            unauditedInItsWindow(w);
        }
        EXPECT_TRUE(trStore().editable(id)) << trStore().editable(id).message.toStdString();
        EXPECT_EQ(stockTotals(), stock);
        windows_.clear();
    }

    // Unaudited again, the change goes through and the generated documents follow it.
    TransferDraft changed = *trStore().load(id);
    changed.lines[1].quantity = *Decimal::parse(u"2");
    const BillOutcome o = trStore().save(changed);
    EXPECT_TRUE(o) << o.message.toStdString();
    expectDocumentsAddUp("after the change");
}

// The gain and the loss document are audited and unaudited in their
// windows; the undo of the posting takes an audited one back with the
// rest, as only a closed one keeps the posting.
TEST_F(DbStocktakeGeneratedAudit, TheGainAndLossDocumentsAreAuditedAndTheUndoTakesThemBack)
{
    const auto beforePosting = stockTotals();
    const long long id = postedStocktake({{"M1", "A1", "", "22"}, {"M2", "A1", "B1", "19"}});
    const long long gain = header(id, "InMainId").toLongLong();
    const long long loss = header(id, "OutMainId").toLongLong();
    ASSERT_NE(gain, 0);
    ASSERT_NE(loss, 0);

    KF_FrmOtherIn &in = auditedInItsWindow<KF_FrmOtherIn>(gain);
    KF_FrmOtherOut &out = auditedInItsWindow<KF_FrmOtherOut>(loss);
    unauditedInItsWindow(out);
    EXPECT_EQ(told(out, "shsh"), QString());
    EXPECT_EQ(storedText(loss, "KFChecker"), QStringLiteral("张仓管"));
    EXPECT_EQ(storedText(gain, "KFChecker"), QStringLiteral("张仓管"));
    EXPECT_EQ(in.billId(), gain);

    const BillOutcome o = st().undo(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID IN (?, ?)"), {gain, loss})
                  .toInt(),
              0);
    EXPECT_EQ(stockTotals(), beforePosting);
    expectDocumentsAddUp("after the undo");
}
