#include "app/InstalledDocumentWindows.h"
#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "widgets/ActionGuard.h"
#include "purchasing/closing/InTransitBalanceWindows.h"
#include "purchasing/closing/PurchaseMonthCloseWindow.h"
#include "sales/settings/SalesOptionsWindow.h"
#include "warehouse/closing/KF_FrmStartEnd.h"
#include "warehouse/material-receipt/MaterialReceiptList.h"
#include "widgets/EntryField.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ly;

namespace {

// What the program writes to its diagnostic output while it lives.
class LoggedLines {
public:
    LoggedLines() : previous_(qInstallMessageHandler(&LoggedLines::take)) { current_ = this; }
    ~LoggedLines()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QString text() const { return lines_.join(u'\n'); }

private:
    static void take(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (current_)
            current_->lines_ << text;
    }
    static inline LoggedLines *current_ = nullptr;
    QtMessageHandler previous_;
    QStringList lines_;
};

class DbFailuresToldInTheProgramsWords : public InstalledDocumentWindowsTest {
protected:
    // Runs `act` while every statement of the account-set connection whose
    // text holds `part` fails as the driver tells a missing table (armed
    // from the start, or from the first commit when `afterCommit`): what it
    // told.
    QStringList failing(const QString &part, const std::function<void()> &act, bool afterCommit = false)
    {
        Connection &c = Session::current().DataConnect();
        bool armed = !afterCommit;
        c.setCommitHook([&armed] { armed = true; });
        c.setStatementTrace([&](const TracedStatement &t) {
            if (armed && t.sql.contains(part, Qt::CaseInsensitive))
                throw DbError(DbError::Other, QStringLiteral("no such table: ") + part, QStringLiteral("1"));
        });
        const qsizetype told = ui_->texts().size();
        act();
        c.setStatementTrace({});
        c.setCommitHook({});
        return ui_->texts().mid(told);
    }
};

} // namespace

// A read or an action that the database fails in the middle of a window's
// work is told in the program's words, never in the driver's, whose text
// goes to the log: the windows that read lists and calendars, a query
// field's check (which names the field), the opening stock's warehouse
// judge, the purchase opening close, a document's header field, and the
// sales options read again after they were saved.
TEST_F(DbFailuresToldInTheProgramsWords, AFailingReadIsToldInTheProgramsWordsAndTheDriversTextIsLogged)
{
    const QString reloadFailed = QStringLiteral("参数信息已保存,但未能重新读取!");
    struct Case {
        const char *what;
        QString part; // the statements that fail hold it
        std::function<void()> act;
        QStringList words;
        bool afterCommit = false;
        int firstAnswer = ResultOk;
    };
    const auto openingStock = [this]() -> DocumentWindow & {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(QStringLiteral("KF_StartInput")));
        return showWithParams(*w, DocumentOpen{});
    };
    const QVector<Case> cases{
        // What these windows are made from is their set-up.
        {"purchase month close", QStringLiteral("gy_kjrlb"), [] { Cg_account w; }, {kWindowSetUpUnread}},
        {"warehouse openings", QStringLiteral("Gy_V_Warehouse"), [] { KF_FrmStartEnd w; }, {kWindowSetUpUnread}},
        {"in-transit periods", QStringLiteral("gy_kjrlb"),
         [] {
             Cg_OnRoadListQuery d;
             d.show();
         },
         {kWindowSetUpUnread}},
        {"query field check", QStringLiteral("FROM Gy_Supplier WHERE"),
         [] {
             Cg_OnRoadListQuery d;
             d.field(Cg_OnRoadListQuery::Supplier)->setText(QStringLiteral("S001"));
             d.field(Cg_OnRoadListQuery::Supplier)->markUnchecked();
             d.CheckHeaderField(Cg_OnRoadListQuery::Supplier);
         },
         {QStringLiteral("供应商检查时出现错误!")}},
        {"purchase lines to write off", QStringLiteral("FROM KF_V_StockIn"),
         [] {
             KF_FrmStockChoice p;
             p.setWindowParams({});
         },
         {kActionFailedMessage}},
        {"opening stock warehouse judge", QStringLiteral("KFInit"), [&] { enterWarehouses(openingStock()); },
         {kActionFailedMessage}},
        {"warehouse field check", QStringLiteral("gy_warehouse"), [&] { enterWarehouses(openingStock()); },
         {kActionFailedMessage}},
        {"purchase opening close", QStringLiteral("UPDATE Gy_AccInformation"),
         [] { ClosePurchaseOpening(1, Session::current().DataConnect(), QStringLiteral("张经理")); },
         {QStringLiteral("是否期初结账?"), kActionFailedMessage}, false, ResultYes},
        {"sales options reload", QStringLiteral("Gy_AccInformation"),
         [] {
             Xs_SysControl d;
             d.SaveSalesParams();
         },
         {QStringLiteral("参数信息保存完毕!"), reloadFailed}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const LoggedLines log;
        ui_->answer(c.firstAnswer).answer(ResultOk, int(c.words.size()) - 1);
        const QStringList told = failing(c.part, c.act, c.afterCommit);
        EXPECT_EQ(told.join(u'|').toStdString(), c.words.join(u'|').toStdString());
        EXPECT_TRUE(log.text().contains(QStringLiteral("no such table: ") + c.part)) << log.text().toStdString();
        registry_.release(QStringLiteral("KF_StartInput"));
    }
}
