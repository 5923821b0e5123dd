#include "app/InstalledDocumentEntry.h"
#include "app/WindowRegistry.h"
#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

#include <ostream>

using namespace ly;

namespace {

// A document window with state actions: the keys of its actions in the order
// an operator runs them (each undone by a later one, so that the document can
// be edited again), the number it is edited in (a line's column, or a header
// field left for the next one), and the document it is filled from.
struct StateActionCase {
    const char *kind;
    const char *column = nullptr; // nullptr: the header field `field`, left for `next`
    int field = -1;
    int next = -1;
    QStringList keys = {QStringLiteral("shsh"), QStringLiteral("shqs")};
    const char *material = "001";
    // The audited document of `source` goes into field `sourceField` after
    // `ready` ran on it ('?' its id).
    const char *source = nullptr;
    int sourceField = -1;
    QStringList ready = {};
    // What makes the saved document one its actions take ('?' its id): a
    // buyer's reply on the sales order's line, credit on a hand-typed invoice.
    QStringList takeable = {};
};

void PrintTo(const StateActionCase &k, std::ostream *os) { *os << k.kind; }

const QStringList kOnCredit{QStringLiteral("UPDATE Xs_InvoiceBillMain SET InvoiceFlag = 1 WHERE InvoiceBillMainID = ?")};

const QStringList kAuditAndClose{QStringLiteral("shsh"), QStringLiteral("gb"), QStringLiteral("dk"),
                                 QStringLiteral("shqs")};

const QVector<StateActionCase> &stateActionCases()
{
    static const QVector<StateActionCase> cases{
        {.kind = "Xs_O_OrderBill",
         .column = "005",
         .keys = kAuditAndClose,
         .takeable = {QStringLiteral("UPDATE XS_OrderBillSub SET Cgdj = 1 WHERE OrderBillMainId = ?")}},
        // Its close asks for a cause in a window of its own.
        {.kind = "Xs_Q_Quotation", .column = "005"},
        {.kind = "Xs_C_Contract", .column = "005", .keys = kAuditAndClose},
        {.kind = "Xs_C_ConsignBill", .column = "005"},
        {.kind = "Xs_Q_QuitWare", .column = "006"},
        {.kind = "Tr_RoadLading", .field = 5, .next = 6},
        {.kind = "Xs_M_ReturnMoney", .field = 13, .next = 14},
        {.kind = "Xs_I_InvoiceBill", .column = "005", .takeable = kOnCredit},
        {.kind = "Xs_I_RedInvoice", .column = "005", .takeable = kOnCredit},
        {.kind = "Xs_I_UseInvoice", .column = "004", .material = "013", .takeable = kOnCredit},
        {.kind = "Xs_I_UseRedInvoice", .column = "004", .material = "013", .takeable = kOnCredit},
        {.kind = "KF_FrmSellOut", .column = "011"},
        {.kind = "KF_FrmMateOut", .column = "011"},
        {.kind = "KF_FrmPDD", .column = "008", .keys = {QStringLiteral("jh"), QStringLiteral("jz"), QStringLiteral("re")}},
        {.kind = "KF_FrmMateIn", .column = "005"},
        {.kind = "Balance_KF_MateIn", .column = "005"},
        {.kind = "KF_FrmIssueApply", .column = "005"},
        {.kind = "KF_FrmProductIn", .column = "007"},
        {.kind = "KF_FrmOtherIn", .column = "007"},
        {.kind = "KF_FrmOtherOut", .column = "007"},
        {.kind = "KF_FrmStockIn", .column = "008", .source = "Cg_GoodsInput", .sourceField = 0},
        {.kind = "KF_FrmStartStockIn", .column = "008"},
        {.kind = "KF_FrmDBD", .column = "008"},
        {.kind = "Cg_planinput",
         .column = "005",
         .keys = {QStringLiteral("shsh"), QStringLiteral("close"), QStringLiteral("close"), QStringLiteral("shqs")}},
        {.kind = "Cg_orderinput",
         .column = "005",
         .keys = kAuditAndClose,
         .source = "Cg_planinput",
         .sourceField = 2,
         .ready = {QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '张经理' WHERE PurPlanMainID = ?")}},
        {.kind = "Cg_GoodsInput", .column = "006", .source = "Cg_orderinput", .sourceField = 3},
        {.kind = "Cg_GoodsOutput", .column = "006", .source = "Cg_orderinput", .sourceField = 4},
        {.kind = "Cg_InvoiceBill", .column = "005", .source = "Cg_orderinput", .sourceField = 4},
    };
    return cases;
}

// Document windows with state actions that no operator edits: settlement
// alone writes a settlement bill.
const QStringList kNeverEdited{QStringLiteral("Balance_KF_Bill")};

class DbInstalledStateActionWindows : public InstalledDocumentWindowsTest {};

class DbStateActionsShowWhatIsOnFile : public InstalledDocumentEntryTest,
                                       public ::testing::WithParamInterface<StateActionCase> {
protected:
    const StateActionCase &k() const { return GetParam(); }
    QString kind() const { return QString::fromLatin1(k().kind); }

    // A new document entered and saved in the case's window: its id.
    qint64 savedDocument(DocumentWindow &w)
    {
        std::pair<QString, qint64> source;
        if (k().source) {
            source = auditedDocument(QString::fromLatin1(k().source));
            for (const QString &ready : k().ready)
                owner().execute(ready, {source.second});
        }
        showWithParams(w, DocumentOpen{});
        const qsizetype told = ui_->texts().size();
        enterNewDocument(w, QString::fromLatin1(k().material), {}, k().sourceField, source.first);
        EXPECT_EQ(ui_->texts().mid(told), QStringList());
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui_->texts().mid(told).join(u'|').toStdString();
        for (const QString &change : k().takeable)
            owner().execute(change, {w.billId()});
        return w.billId();
    }

    QString shownNumber(const DocumentWindow &w) const
    {
        return k().column ? cell(w, 1, QString::fromLatin1(k().column)).trimmed() : w.headerText(k().field).trimmed();
    }
    // 修改, the number, 保存: the state left and what was told.
    QString edit(DocumentWindow &w, const QString &number)
    {
        return editAndSave(w, [&] {
            if (k().column)
                typeCell(w, 1, QString::fromLatin1(k().column), number);
            else
                type(w, k().field, number, k().next);
        });
    }

    // Runs the case's keys on `w`, each checked by the state it leaves.
    void runKeys(DocumentWindow &w)
    {
        const DocumentDescription &d = w.description();
        for (const QString &key : k().keys) {
            const qsizetype told = ui_->texts().size();
            w.runToolbarAction(key);
            const std::string said = key.toStdString() + ": " + ui_->texts().mid(told).join(u'|').toStdString();
            const auto filled = [&w](int field) { return !w.headerText(field).trimmed().isEmpty(); };
            const auto enabled = [&w](const char *next) { return w.button(QString::fromLatin1(next))->isEnabled(); };
            bool left = true; // the state the action leaves, as the window shows it
            if (key == u"shsh" || key == u"shqs")
                left = filled(d.checkerField) == (key == u"shsh");
            else if (key == u"gb" || key == u"dk")
                left = filled(d.closerField) == (key == u"gb");
            else if (key == u"jh")
                left = enabled("jz");
            else if (key == u"jz")
                left = enabled("re");
            else if (key == u"re")
                left = enabled("jh");
            EXPECT_TRUE(left) << said;
            EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << said;
        }
    }

    // Another workstation, with a session and windows of its own, opens the
    // document from its list, sets `number` and saves; then this workstation
    // takes the window `w` up again.
    void saveOnAnotherWorkstation(DocumentWindow &w, const QString &number)
    {
        Session other;
        other.ctx = session_.ctx;
        other.params = session_.params;
        other.env.DataConnect().open(params());
        {
            WindowRegistry windows;
            registerAllWindows(windows);
            SessionScope s(other);
            WindowRegistryScope r(windows);
            auto *theirs = dynamic_cast<DocumentWindow *>(windows.instance(kind()));
            ASSERT_NE(theirs, nullptr);
            showWithParams(*theirs, DocumentOpen{OpenMode::FromList, w.billId(), {QStringLiteral(" WHERE 1 = 1"), {}}});
            const QString saved = edit(*theirs, number);
            EXPECT_TRUE(saved.startsWith(QStringLiteral("1 单据存盘完毕"))) << saved.toStdString();
            for (const QString &live : windows.liveKinds())
                windows.release(live);
        }
        other.env.DataConnect().close();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
    }

    // After another workstation saved `theirs`, the window showed `shown`,
    // set `mine` and its save told `after`: either it showed theirs and its
    // save went through, or the save was refused and theirs stays on file.
    void expectNothingUnshownReplaced(qint64 id, const QString &theirs, const QString &shown, const QString &mine,
                                      const QString &after)
    {
        registry_.release(kind());
        const QString onFile =
            shownNumber(open(kind(), {OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}}));
        if (after.startsWith(QStringLiteral("1 单据存盘完毕"))) {
            EXPECT_EQ(shown.toDouble(), theirs.toDouble()) << "saved over another workstation's value it never showed";
            EXPECT_EQ(onFile.toDouble(), mine.toDouble());
        } else {
            EXPECT_EQ(after, QStringLiteral("3 该单据已被其他用户修改,请重新打开!"));
            EXPECT_EQ(onFile.toDouble(), theirs.toDouble());
        }
        registry_.release(kind());
    }
};

} // namespace

// A document saved in its window, then run through the window's own state
// actions (audit and unaudit; close and reopen in between where it closes;
// the stocktake's activation, posting and undo), then edited there: it saves,
// as the document reopened from its list does, however the actions moved its
// version. Then another workstation saves a change (7) and this window runs
// its actions again, edits (4) and saves: either it showed the 7 after the
// actions and its save keeps what it showed, or its save is refused as a
// change by another user and the 7 stays on file. The same after an action
// the document's state refuses (the last of its keys run once more, which
// finds it undone already). A save never replaces what its window did not
// show.
TEST_P(DbStateActionsShowWhatIsOnFile, AfterItsOwnActionsAWindowSavesWhatItShowsAndNothingElse)
{
    auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind()));
    ASSERT_NE(w, nullptr);
    const qint64 id = savedDocument(*w);
    ASSERT_GT(id, 0);

    runKeys(*w);
    const QString own = edit(*w, QStringLiteral("3"));
    EXPECT_TRUE(own.startsWith(QStringLiteral("1 单据存盘完毕"))) << own.toStdString();

    saveOnAnotherWorkstation(*w, QStringLiteral("7"));
    runKeys(*w);
    QString shown = shownNumber(*w);
    expectNothingUnshownReplaced(id, QStringLiteral("7"), shown, QStringLiteral("4"), edit(*w, QStringLiteral("4")));

    w = &open(kind(), {OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
    saveOnAnotherWorkstation(*w, QStringLiteral("8"));
    const qsizetype told = ui_->texts().size();
    w->runToolbarAction(k().keys.last());
    EXPECT_NE(ui_->texts().size(), told) << "the action refused says why";
    shown = shownNumber(*w);
    expectNothingUnshownReplaced(id, QStringLiteral("8"), shown, QStringLiteral("5"), edit(*w, QStringLiteral("5")));
}

INSTANTIATE_TEST_SUITE_P(Windows, DbStateActionsShowWhatIsOnFile, ::testing::ValuesIn(stateActionCases()),
                         [](const ::testing::TestParamInfo<StateActionCase> &info) { return std::string(info.param.kind); });

// Every installed document window whose toolbar offers a state action is in
// the table above, or is one no operator edits.
TEST_F(DbInstalledStateActionWindows, EveryDocumentWindowWithStateActionsIsInTheTableOfTheirSaves)
{
    QStringList tabled;
    for (const StateActionCase &k : stateActionCases())
        tabled << QString::fromLatin1(k.kind);
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (w) {
            showWithParams(*w, DocumentOpen{});
            bool acts = false;
            for (const char *key : {"shsh", "shqs", "gb", "dk", "jh", "jz", "re", "zf", "exec", "close"})
                if (QAction *a = w->button(QString::fromLatin1(key)); a && a->isVisible())
                    acts = true;
            EXPECT_EQ(acts, tabled.contains(kind) || kNeverEdited.contains(kind)) << kind.toStdString();
            w->hide();
        }
        registry_.release(kind);
    }
}
