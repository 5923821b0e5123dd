#pragma once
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

#include <functional>
#include <ostream>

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

inline void PrintTo(const StateActionCase &k, std::ostream *os) { *os << k.kind; }

// Every installed document window that an operator edits and whose toolbar
// offers a state action.
inline const QVector<StateActionCase> &stateActionCases()
{
    static const QStringList onCredit{
        QStringLiteral("UPDATE Xs_InvoiceBillMain SET InvoiceFlag = 1 WHERE InvoiceBillMainID = ?")};
    static const QStringList auditAndClose{QStringLiteral("shsh"), QStringLiteral("gb"), QStringLiteral("dk"),
                                           QStringLiteral("shqs")};
    static const QVector<StateActionCase> cases{
        {.kind = "Xs_O_OrderBill",
         .column = "005",
         .keys = auditAndClose,
         .takeable = {QStringLiteral("UPDATE XS_OrderBillSub SET Cgdj = 1 WHERE OrderBillMainId = ?")}},
        // Its close asks for a cause in a window of its own.
        {.kind = "Xs_Q_Quotation", .column = "005"},
        {.kind = "Xs_C_Contract", .column = "005", .keys = auditAndClose},
        {.kind = "Xs_C_ConsignBill", .column = "005"},
        {.kind = "Xs_Q_QuitWare", .column = "006"},
        {.kind = "Tr_RoadLading", .field = 5, .next = 6},
        {.kind = "Xs_M_ReturnMoney", .field = 13, .next = 14},
        {.kind = "Xs_I_InvoiceBill", .column = "005", .takeable = onCredit},
        {.kind = "Xs_I_RedInvoice", .column = "005", .takeable = onCredit},
        {.kind = "Xs_I_UseInvoice", .column = "004", .material = "013", .takeable = onCredit},
        {.kind = "Xs_I_UseRedInvoice", .column = "004", .material = "013", .takeable = onCredit},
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
        // 关闭 is a two-state button: a click closes the plan, the next reopens it.
        {.kind = "Cg_planinput",
         .column = "005",
         .keys = {QStringLiteral("shsh"), QStringLiteral("close"), QStringLiteral("close"), QStringLiteral("shqs")}},
        {.kind = "Cg_orderinput",
         .column = "005",
         .keys = auditAndClose,
         .source = "Cg_planinput",
         .sourceField = 2,
         .ready = {QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '张经理' WHERE PurPlanMainID = ?")}},
        {.kind = "Cg_GoodsInput", .column = "006", .source = "Cg_orderinput", .sourceField = 3},
        // A return notice takes back what arrived of the order: more than any
        // return here takes.
        {.kind = "Cg_GoodsOutput",
         .column = "006",
         .source = "Cg_orderinput",
         .sourceField = 4,
         .ready = {QStringLiteral("UPDATE Cg_OrderFormSub SET AddupArriveQuan = 1000 WHERE OrderFormMainID = ?")}},
        {.kind = "Cg_InvoiceBill", .column = "005", .source = "Cg_orderinput", .sourceField = 4},
    };
    return cases;
}

// Those and the document windows an operator edits that have no state
// action: their keys are none.
inline const QVector<StateActionCase> &documentWindowCases()
{
    static const QVector<StateActionCase> cases = stateActionCases() + QVector<StateActionCase>{
        {.kind = "Cg_AskPriceInput", .column = "005", .keys = {}},
        {.kind = "KF_StartInput", .column = "007", .keys = {}},
    };
    return cases;
}

inline std::string stateActionCaseName(const ::testing::TestParamInfo<StateActionCase> &info)
{
    return std::string(info.param.kind);
}

// The installed windows of the table above, each on documents of its own:
// entering and saving one, editing its number, running its keys as clicks
// run them, and another workstation at work on a document meanwhile.
class StateActionWindowTest : public InstalledDocumentEntryTest,
                              public ::testing::WithParamInterface<StateActionCase> {
protected:
    const StateActionCase &k() const { return GetParam(); }
    QString kind() const { return QString::fromLatin1(k().kind); }
    static ly::DocumentOpen fromList(qint64 id) { return {ly::OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}}; }

    // A new document entered and saved in the case's window: its id.
    qint64 savedDocument(ly::DocumentWindow &w)
    {
        std::pair<QString, qint64> source;
        if (k().source) {
            source = auditedDocument(QString::fromLatin1(k().source));
            for (const QString &ready : k().ready)
                owner().execute(ready, {source.second});
        }
        showWithParams(w, ly::DocumentOpen{});
        const qsizetype told = ui_->texts().size();
        enterNewDocument(w, QString::fromLatin1(k().material), {}, k().sourceField, source.first);
        EXPECT_EQ(ui_->texts().mid(told), QStringList());
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui_->texts().mid(told).join(u'|').toStdString();
        for (const QString &change : k().takeable)
            owner().execute(change, {w.billId()});
        return w.billId();
    }
    // The same in a window of its own, closed again.
    qint64 savedDocument()
    {
        registry_.release(kind());
        auto *w = dynamic_cast<ly::DocumentWindow *>(registry_.instance(kind()));
        EXPECT_NE(w, nullptr);
        const qint64 id = w ? savedDocument(*w) : 0;
        registry_.release(kind());
        return id;
    }

    QString shownNumber(const ly::DocumentWindow &w) const
    {
        return k().column ? cell(w, 1, QString::fromLatin1(k().column)).trimmed() : w.headerText(k().field).trimmed();
    }
    // 修改, the number, 保存: the state left and what was told.
    QString edit(ly::DocumentWindow &w, const QString &number)
    {
        return editAndSave(w, [&] {
            if (k().column)
                typeCell(w, 1, QString::fromLatin1(k().column), number);
            else
                type(w, k().field, number, k().next);
        });
    }

    // Key `key` as a click runs it: a two-state button toggled first.
    static void click(ly::DocumentWindow &w, const QString &key)
    {
        QAction *button = w.button(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        if (button->isCheckable())
            button->trigger();
        else
            w.runToolbarAction(key);
    }
    // Whether the window shows the state key `key` leaves when it goes
    // through (a two-state button's state: the other one than `wasPressed`).
    static bool showsDoneBy(const ly::DocumentWindow &w, const QString &key, bool wasPressed)
    {
        const ly::DocumentDescription &d = w.description();
        const auto filled = [&w](int field) { return !w.headerText(field).trimmed().isEmpty(); };
        const auto enabled = [&w](const char *next) { return w.button(QString::fromLatin1(next))->isEnabled(); };
        if (key == u"shsh" || key == u"shqs")
            return filled(d.checkerField) == (key == u"shsh");
        if (key == u"gb" || key == u"dk")
            return filled(d.closerField) == (key == u"gb");
        if (key == u"jh")
            return enabled("jz");
        if (key == u"jz")
            return enabled("re");
        if (key == u"re")
            return enabled("jh");
        if (w.button(key)->isCheckable())
            return w.buttonPressed(key) != wasPressed; // as the plan on file now stands
        return true;
    }

    // Runs the case's keys on `w` (the first `count` of them; -1 all) as
    // clicks run them, each checked by the state it leaves.
    void runKeys(ly::DocumentWindow &w, qsizetype count = -1)
    {
        for (const QString &key : k().keys.mid(0, count)) {
            const qsizetype told = ui_->texts().size();
            const bool wasPressed = w.buttonPressed(key);
            click(w, key);
            const std::string said = key.toStdString() + ": " + ui_->texts().mid(told).join(u'|').toStdString();
            EXPECT_TRUE(showsDoneBy(w, key, wasPressed)) << said;
            EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << said;
        }
    }

    // Another workstation, with a session and windows of its own, opens
    // document `id` from its list and runs `work` on it; then this
    // workstation takes the window `w` up again.
    void onAnotherWorkstation(ly::DocumentWindow &w, qint64 id, const std::function<void(ly::DocumentWindow &)> &work,
                              ly::OpenMode mode = ly::OpenMode::FromList)
    {
        ly::Session other;
        other.ctx = session_.ctx;
        other.params = session_.params;
        other.env.DataConnect().open(params());
        {
            ly::WindowRegistry windows;
            ly::registerAllWindows(windows);
            ly::SessionScope s(other);
            ly::WindowRegistryScope r(windows);
            auto *theirs = dynamic_cast<ly::DocumentWindow *>(windows.instance(kind()));
            EXPECT_NE(theirs, nullptr);
            if (theirs) {
                showWithParams(*theirs, ly::DocumentOpen{mode, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
                work(*theirs);
            }
            for (const QString &live : windows.liveKinds())
                windows.release(live);
        }
        other.env.DataConnect().close();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
    }
    // Another workstation sets `number` on document `id` and saves.
    void saveOnAnotherWorkstation(ly::DocumentWindow &w, qint64 id, const QString &number)
    {
        onAnotherWorkstation(w, id, [&](ly::DocumentWindow &theirs) {
            const QString saved = edit(theirs, number);
            EXPECT_TRUE(saved.startsWith(QStringLiteral("1 单据存盘完毕"))) << saved.toStdString();
        });
    }
    void saveOnAnotherWorkstation(ly::DocumentWindow &w, const QString &number)
    {
        saveOnAnotherWorkstation(w, w.billId(), number);
    }

    // What document `id` holds on file, as its list opens it: its number
    // field and the number the case edits.
    std::pair<QString, QString> onFile(qint64 id)
    {
        registry_.release(kind());
        const ly::DocumentWindow &w = open(kind(), fromList(id));
        const std::pair<QString, QString> stored{w.headerText(w.description().numberField).trimmed(), shownNumber(w)};
        registry_.release(kind());
        return stored;
    }

    // After another workstation saved `theirs`, the window showed `shown`,
    // set `mine` and its save told `after`: either it showed theirs and its
    // save went through, or the save was refused and theirs stays on file.
    void expectNothingUnshownReplaced(qint64 id, const QString &theirs, const QString &shown, const QString &mine,
                                      const QString &after)
    {
        const QString stored = onFile(id).second;
        if (after.startsWith(QStringLiteral("1 单据存盘完毕"))) {
            EXPECT_EQ(shown.toDouble(), theirs.toDouble()) << "saved over another workstation's value it never showed";
            EXPECT_EQ(stored.toDouble(), mine.toDouble());
        } else {
            EXPECT_EQ(after, QStringLiteral("3 该单据已被其他用户修改,请重新打开!"));
            EXPECT_EQ(stored.toDouble(), theirs.toDouble());
        }
    }
};
