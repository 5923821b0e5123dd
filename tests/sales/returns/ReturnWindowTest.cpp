/*
 * Drives the return window, its list and its query dialog the way a user does, by typing into
 * fields and cells and running toolbar actions, then compares what is shown with what is stored.
 * Message boxes are answered from a queue, so an answer has to be given before the step that
 * raises the box, and the texts shown so far pile up in ui->texts(). Most documents are prepared
 * through the fixture's helpers on conn(), while the windows work within a session that has a
 * connection of its own.
 */
#include "sales/returns/ReturnFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "core/InputFilters.h"
#include "core/Session.h"
#include "sales/returns/ReturnList.h"
#include "sales/returns/ReturnWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace ly;

// The return window on the return fixture with a logged-in session of
// operator 001 张经理.
class DbReturnWindow : public ReturnDbTest {
protected:
    void SetUp() override
    {
        ReturnDbTest::SetUp();
        session_.env.DataConnect().open(params());
        // A new return takes its date and maker from the session, and the query dialog presets its
        // dates from the same day.
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        // Entered last, when the session's connection, operator and decimals are already in place.
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // Taken down in the reverse of the set-up: the window goes while its session scope still
        // stands, and the connection is closed when neither is left.
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        ReturnDbTest::TearDown();
    }

    // The window is owned by window_. A test that opens a second one resets window_ first, and
    // from then on the reference it got earlier is dangling.
    Xs_Q_QuitWare &open(const DocumentOpen &how)
    {
        return showNewWindow(window_, how);
    }

    // Types as a user would and then moves the focus to field `next`. Leaving the field is what
    // completes the entry; for the source field it starts the fill.
    void type(Xs_Q_QuitWare &w, int index, const QString &text, int next)
    {
        EntryField *f = w.LrText(index);
        f->setFocus();
        // Selecting the old text lets the first key replace it. An empty text would send no key at
        // all, so Delete clears the field in that case.
        f->selectAll();
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Delete);
        else
            QTest::keyClicks(f, text);
        w.LrText(next)->setFocus(Qt::MouseFocusReason);
    }

    // The order of these members matters: they are destroyed in reverse, the window first and the
    // session last, as in TearDown.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Xs_Q_QuitWare> window_;
};

TEST_F(DbReturnWindow, AReturnIsFilledFromADeliverySavedAuditedUnauditedAndDeleted)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long delivery = auditedDelivery(order);
    Xs_Q_QuitWare &w = open({});
    // The state is "2" for a new return, "3" for one being edited and "1" for a stored one that is
    // only shown.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    // The number is already offered when the window opens, before anything is saved.
    EXPECT_TRUE(w.headerText(RetCode).startsWith(u"THD"));
    EXPECT_EQ(w.headerText(RetDate), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerText(RetMaker), QStringLiteral("张经理"));
    EXPECT_TRUE(w.Option1->isChecked());

    type(w, RetSource, deliveryCode(delivery), RetSellType);
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(w.source().orderId, order);
    EXPECT_EQ(w.headerTag(RetCustomer), QStringLiteral("C001"));
    // The customer comes from the delivery and is locked once the fill has set it.
    EXPECT_FALSE(w.LrText(RetCustomer)->isEnabled());
    EXPECT_EQ(cell(w, 1, QStringLiteral("006")), QStringLiteral("10"));
    // 12 is more than the 10 received, so the cell check will raise a box.
    ui->answer(ResultOk);
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("12"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("退货数量必须小于等于实收数量!"));
    // Puts away the editor of the refused entry, so that the next typing starts on the cell
    // afresh.
    w.entry->HideCellEditors();
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("4"));
    // The amount follows the new quantity: 4 * 11.7 = 46.80.
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QStringLiteral("46.80"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 退货单号:") + w.headerText(RetCode));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w.navigationSet(), QVector<qint64>{id});

    // Edited by F3 alike: number and source stay locked.
    w.EditBill();
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_FALSE(w.LrText(RetSource)->isEnabled());
    EXPECT_FALSE(w.LrText(RetCustomer)->isEnabled());
    // Gives up the edit without saving, so the audit below meets the return as it was stored.
    w.AbandonBill();

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    // Auditing the return takes its 4 off the order line's delivered quantity, 10 - 4 = 6;
    // unauditing it below brings the figure back to 10.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("6"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核,不能修改或删除!"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("弃审完毕!"));
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));

    // A new return after it takes nothing of its source.
    w.NewBill();
    EXPECT_FALSE(w.source().isSet());
    EXPECT_TRUE(w.headerText(RetSource).isEmpty());

    // A stored return shown from the list is deleted.
    window_.reset();
    // `w` referred to the window just destroyed and must not be used any more; `l` takes its
    // place.
    Xs_Q_QuitWare &l = open({.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id});
    EXPECT_EQ(l.headerText(RetSource), deliveryCode(delivery));
    EXPECT_EQ(cell(l, 1, QStringLiteral("006")), QStringLiteral("4"));
    // The received quantity is that of the delivery line and stays 10 next to the returned 4.
    EXPECT_EQ(cell(l, 1, QStringLiteral("005")), QStringLiteral("10"));
    ui->answer(ResultOk);
    l.runToolbarAction(QStringLiteral("sc"));
    // Counts returns only, since the delivery's header lies in the same table.
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("BillType = 1")), 0);
}

TEST_F(DbReturnWindow, AFillRefusalLeavesANewEmptyReturnAndViewModeOffersNoAudit)
{
    const long long order = auditedOrder();
    // The underscore keeps this local from hiding the fixture's open(), which is called further
    // down.
    ly::DeliveryDraft open_ = filled(order);
    const long long unaudited = saveDelivery(open_);
    Xs_Q_QuitWare &w = open({});
    ui->answer(ResultOk);
    type(w, RetSource, deliveryCode(unaudited), RetSellType);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此发货单未被审核!"));
    // The refusal keeps the window in the new state, with nothing of the delivery in the grid or
    // the customer field.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.entry->lineCount(), 0);
    EXPECT_TRUE(w.headerText(RetCustomer).isEmpty());

    const long long delivery = auditedDelivery(auditedOrder());
    const long long id = auditedReturn(delivery, {QStringLiteral("1")});
    window_.reset();
    Xs_Q_QuitWare &v = open({.Str_CallParam = OpenMode::View, .Lng_OpenBillID = id});
    // The return shown is audited, so unauditing is the action that would otherwise apply to it;
    // view mode disables it along with audit and edit.
    EXPECT_FALSE(v.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_FALSE(v.button(QStringLiteral("shqs"))->isEnabled());
    EXPECT_FALSE(v.button(QStringLiteral("xg"))->isEnabled());
}

namespace {

// The list's own query, as its grid is filled.
class ReturnListProbe : public Xs_Q_QuitWareList {
public:
    using ListWindow::queryRows;
};

} // namespace

TEST_F(DbReturnWindow, ListConditionsBindTheirValuesAndListReturnsOnlyPositive)
{
    const long long delivery = auditedDelivery(auditedOrder());
    const long long first = auditedReturn(delivery, {QStringLiteral("3")});
    ReturnDraft d = filledReturn(delivery);
    setQuantity(d, 0, QStringLiteral("2"));
    const long long second = saveReturn(d);
    // These numbers contain a quote and a percent sign, which would break the statement or widen
    // the match if the value were pasted into the SQL or taken as a pattern.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignCode = 'T''1' WHERE ConsignBillMainID = ?"), {first});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignCode = 'T%1' WHERE ConsignBillMainID = ?"), {second});

    Xs_Qcx_QuitWareList q;
    q.condition(); // lays the dialog out, dates preset to the business date
    ReturnListProbe list;
    // Reads the dialog's conditions anew at each call and gives one "number:quantity" text per
    // row. The quantity comes out positive although the table holds it as a negative.
    const auto listed = [&] {
        const QueryCondition terms = q.condition();
        RecordSet rs = list.queryRows(conn(), {whereClause(terms), terms.args});
        QStringList rows;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows << rs.trimmed(u"ConsignCode") + u':' + rs.dec(u"ReturnQuantity").toString();
        // Sorting makes the comparison independent of the order of the query. The percent sign
        // sorts before the quote, which is why T%1 stands first in the expected rows.
        rows.sort();
        return rows;
    };
    struct Case {
        int field;
        const char *value;
        QStringList rows;
    };
    // "T%" finds nothing because the percent sign counts as a plain character. An empty number
    // sets no condition on it, so both returns appear, whether audited or not.
    const Case cases[] = {
        {Xs_Qcx_QuitWareList::ReturnCode, "T'1", {QStringLiteral("T'1:3")}},
        {Xs_Qcx_QuitWareList::ReturnCode, "T%1", {QStringLiteral("T%1:2")}},
        {Xs_Qcx_QuitWareList::ReturnCode, "T%", {}},
        // The delivery's number lists no delivery: returns only.
        {Xs_Qcx_QuitWareList::ReturnCode, "", {QStringLiteral("T%1:2"), QStringLiteral("T'1:3")}},
    };
    for (const Case &c : cases) {
        q.LrText[Xs_Qcx_QuitWareList::ReturnCode]->clearValue();
        q.LrText[c.field]->setValue(QString::fromUtf8(c.value));
        EXPECT_EQ(listed(), c.rows) << c.value;
    }
    // Date bounds: the day after lists nothing, the day itself both.
    q.LrText[Xs_Qcx_QuitWareList::DateFrom]->setValue(QStringLiteral("2024-04-16"));
    // The last case left the number empty, so the dates alone decide what is listed from here on.
    q.LrText[Xs_Qcx_QuitWareList::DateTo]->setValue(QStringLiteral("2024-04-16"));
    EXPECT_TRUE(listed().isEmpty());
    q.LrText[Xs_Qcx_QuitWareList::DateFrom]->setValue(QStringLiteral("2024-04-15"));
    q.LrText[Xs_Qcx_QuitWareList::DateTo]->setValue(QStringLiteral("2024-04-15"));
    EXPECT_EQ(listed().size(), 2);
    // Shows that the delivery does exist under its number, so its absence from the lists above is
    // due to the query.
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignCode = ?"), {deliveryCode(delivery)}), 1);
}

// OK refuses a reversed date range, as texts first and then as dates.
TEST_F(DbReturnWindow, TheQueryRefusesAReversedDateRange)
{
    struct Case {
        const char *from;
        const char *to;
        const char *told; // empty: the dialog hands its conditions over
    };
    // Equal dates are in order, and so is an open end: without an upper date there is nothing to
    // be reversed.
    const Case cases[] = {
        {"2024-04-16", "2024-04-15", "退货单日期范围应由小到大!"},
        {"2024-04-15", "2024-04-15", ""},
        {"2024-04-16", "", ""},
    };
    for (const Case &c : cases) {
        Xs_Qcx_QuitWareList q;
        q.condition();
        q.show();
        q.LrText[Xs_Qcx_QuitWareList::DateFrom]->setValue(QString::fromUtf8(c.from));
        q.LrText[Xs_Qcx_QuitWareList::DateTo]->setValue(QString::fromUtf8(c.to));
        // Texts pile up over the cases, so only those added after this point belong to the current
        // one.
        const qsizetype before = ui->texts().size();
        // An answer is queued only where a box is expected, so that none is left waiting for a
        // later case.
        if (*c.told)
            ui->answer(ResultOk);
        q.QdCommand->click();
        EXPECT_EQ(ui->texts().mid(before).join(u'|'), QString::fromUtf8(c.told)) << c.from << " " << c.to;
        // A refused dialog stays open for correction, while an accepted one closes.
        EXPECT_EQ(q.isVisible(), *c.told != 0) << c.from << " " << c.to;
    }
}

// The amount and quantity cells (types 11 and 12) are cut to the account
// set's widths, as the signed types are, not to their columns' own lengths.
TEST_F(DbReturnWindow, AmountAndQuantityCellsFollowTheAccountSetsWidths)
{
    // The widths are set through a free function and are no part of this window, so the former
    // ones are kept and put back at the end.
    const NumberPrecisions kept = numberPrecisions();
    setNumberPrecisions({{12, 2}, {10, 3}, {12, 4}});
    const long long delivery = auditedDelivery(auditedOrder());
    Xs_Q_QuitWare &w = open({});
    type(w, RetSource, deliveryCode(delivery), RetSellType);
    ASSERT_EQ(w.entry->lineCount(), 1);
    // The width counts the point. With {12, 2} the amount is cut to 123456789.99, which is 12
    // characters with 2 decimals; with {10, 3} the quantity is cut to 123456.123, which is 10
    // characters with 3. Surplus digits are dropped before the point and after it.
    for (const auto &[code, typed, kept_] : {std::tuple{"009", "12345678901.999", "123456789.99"},
                                             std::tuple{"006", "1234567.12345", "123456.123"}}) {
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(QString::fromLatin1(code)));
        // The first character goes to the grid, which opens the editor with it; the rest, from
        // typed + 1, goes to the editor itself.
        QTest::keyClick(w.WglrGrid, typed[0]);
        QTest::keyClicks(w.entry->Ydtext, QString::fromLatin1(typed + 1));
        EXPECT_EQ(w.entry->Ydtext->text(), QString::fromLatin1(kept_)) << code;
        // Leaves the editor before the next cell is selected.
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Escape);
    }
    setNumberPrecisions(kept);
}

// Returns only against a delivery: the source is required, 增行 is hidden,
// the material code cannot be typed and a blank row opens no editor.
TEST_F(DbReturnWindow, BoundToItsDeliveryAReturnTakesItsLinesFromTheDeliveryOnly)
{
    // Switches on the binding to a delivery. It is set before the window is opened, so that the
    // window is built with it.
    session_.params.SalesOptions.Xs_IfConsign = true;
    Xs_Q_QuitWare &w = open({});
    EXPECT_FALSE(w.button(QStringLiteral("zh"))->isVisible());
    EXPECT_FALSE(w.entry->layout.col(w.entry->colOf(u"001")).Flags.Edit_Flag);
    w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(u"006"));
    // Emits the grid's signal directly, which stands for a double click on the selected cell.
    emit w.WglrGrid->DblClick();
    EXPECT_FALSE(w.entry->editorVisible());
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    // The grid is empty as well, but the missing source is what gets told.
    EXPECT_EQ(ui->texts().last(), QStringLiteral("发货单号不能为空!"));
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("BillType = 1")), 0);

    // A line of the delivery opens its editor.
    const long long delivery = auditedDelivery(auditedOrder());
    type(w, RetSource, deliveryCode(delivery), RetSellType);
    ASSERT_EQ(w.entry->lineCount(), 1);
    w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(u"006"));
    emit w.WglrGrid->DblClick();
    EXPECT_TRUE(w.entry->editorVisible());
    w.entry->HideCellEditors();
}

// The lookups list what their field or cell takes: the source field the
// deliveries a return is filled from (not a credit short delivery awaiting
// its receipt), the material cell the sale materials in use, and once a
// delivery is named only that delivery's materials, stopped or not, as the
// cell takes them from its lines.
TEST_F(DbReturnWindow, TheLookupsListWhatTheFieldAndTheMaterialCellTake)
{
    const long long delivery = auditedDelivery(auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")}));
    const long long shortOpen = auditedDelivery(auditedOrder({QStringLiteral("M003")}));
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignFlag = 1, kdflag = 1, ReceiveFlag = 0 "
                                  "WHERE ConsignBillMainID = ?"),
                   {shortOpen});
    // M002 is stopped only after its delivery exists. The general material lookup must then leave
    // it out, while the lookup bound to that delivery must still offer it.
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M002'"));
    Xs_Q_QuitWare &w = open({});

    QStringList sources;
    // The lookup runs as a dialog during the key click below, so its handler is registered
    // beforehand. It collects the listed codes and returns Rejected, so that nothing is picked.
    ui->onDialog([&sources](QDialog &d) {
        auto &lookup = dynamic_cast<XT_TybmczFrm &>(d);
        // Waits until the lookup's timer has stopped, so that the rows are read when the list is
        // at rest.
        EXPECT_TRUE(waitUntil([&lookup] { return !lookup.Timer1->isActive(); }));
        for (int r = 0; r < lookup.list().rowCount(); ++r)
            sources << lookup.list().code(r);
        return int(QDialog::Rejected);
    });
    w.LrText(RetSource)->setFocus();
    QTest::keyClick(w.LrText(RetSource), Qt::Key_F2);
    // Makes the return window active again after the dialog, as the typing that follows depends on
    // the focus.
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(sources.contains(deliveryCode(delivery))) << sources.join(u',').toStdString();
    EXPECT_FALSE(sources.contains(deliveryCode(shortOpen))) << sources.join(u',').toStdString();

    // No delivery: the sale materials in use.
    QStringList listed = pickInCellLookup(*ui, w, 1, QStringLiteral("001"), QStringLiteral("M003"));
    EXPECT_TRUE(listed.contains(QStringLiteral("M001")) && listed.contains(QStringLiteral("M003")))
        << listed.join(u',').toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("M002")) || listed.contains(QStringLiteral("M004")))
        << listed.join(u',').toStdString();
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("M003"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("1"));

    // The delivery's own materials; its stopped one is taken from its line.
    type(w, RetSource, deliveryCode(delivery), RetSellType);
    // Two lines and not three: the fill replaces the M003 line entered by hand.
    ASSERT_EQ(w.entry->lineCount(), 2);
    w.entry->selectQuietly(w.entry->rowOfLine(2), w.entry->colOf(u"006"));
    ui->answer(ResultOk);
    // Removes the M002 line, so that the material can be picked again into the row after the
    // remaining one.
    w.DeleteRow();
    ASSERT_EQ(w.entry->lineCount(), 1);
    // Counted after the deletion, so that the last check sees only what the pick itself has told.
    const qsizetype told = ui->texts().size();
    listed = pickInCellLookup(*ui, w, 2, QStringLiteral("001"), QStringLiteral("M002"));
    // The list is exactly the delivery's materials, M001 among them although its line is still in
    // the grid.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
    EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("M002"));
    // The received 10 comes back with the pick, which shows that the cell was taken from the
    // delivery line and not from the material alone.
    EXPECT_EQ(cell(w, 2, QStringLiteral("005")), QStringLiteral("10"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{});
}

// A return of 6 and another of 3 saved against a delivery line received
// 10; the delivery's receipt then lowers what was received to 8 on another
// workstation, which leaves 5 for the first. Reopened from the list, 修改:
// its remark alone edited saves it as it was; a quantity entered above what
// is left (within the 8 its cell holds it to) is refused, one within it saves.
TEST_F(DbReturnWindow, AStoredQuantityIsHeldToWhatIsLeftOnlyOnceItIsEntered)
{
    const long long delivery = auditedDelivery(auditedOrder({QStringLiteral("M001")}));
    ReturnDraft first = filledReturn(delivery);
    setQuantity(first, 0, QStringLiteral("6"));
    const long long id = saveReturn(first);
    ReturnDraft second = filledReturn(delivery);
    setQuantity(second, 0, QStringLiteral("3"));
    saveReturn(second);
    // Written directly to the table, so the first return's stored 6 now exceeds its share of 8 - 3
    // = 5 without any check having run.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET Recquantity = 8 WHERE ConsignBillMainID = ?"),
                   {delivery});

    Xs_Q_QuitWare &w = open({.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id});
    ASSERT_EQ(w.billId(), id);
    // The reopened return shows the received quantity as it is now, not the 10 from the time of
    // the fill.
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("8"));
    struct Step {
        const char *name;
        std::function<void()> enter;
        QString refusal; // '' = saved
        const char *stored; // the return's quantity afterwards
    };
    // The steps build on each other in one window. 7 passes the cell, which allows up to 8, but
    // fails at the save, which allows 5; -6 therefore stays stored until the third step writes -5.
    const Step steps[] = {
        {"the remark alone", [&] { type(w, RetRemark, QStringLiteral("back"), RetFetchPerson); }, QString(), "-6"},
        {"a quantity above what is left", [&] { typeCell(w, 1, QStringLiteral("006"), QStringLiteral("7")); },
         QStringLiteral("(第 1 条单据分录)-退货数量必须小于等于实收数量!"), "-6"},
        {"a quantity within it", [&] { typeCell(w, 1, QStringLiteral("006"), QStringLiteral("5")); }, QString(), "-5"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // A saved step leaves the window in state "1", from which it has to be put into edit
        // again. After the refused step it is still in state "3" and the next entry simply goes
        // on.
        if (w.operStatus() == u"1")
            w.runToolbarAction(QStringLiteral("xg"));
        ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
        s.enter();
        // Counted after the entry, so the texts compared are those of the save alone.
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        const QStringList texts = ui->texts().mid(told);
        if (s.refusal.isEmpty())
            EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << texts.join(u'|').toStdString();
        else
            EXPECT_EQ(texts, QStringList{s.refusal});
        EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT quantity FROM Xs_ConsignBillSub "
                                                            "WHERE ConsignBillMainID = ?"),
                                             {id}))
                      .toString(),
                  QString::fromLatin1(s.stored));
    }
    // The remark saved by the first step must outlive the refused save and the later change of
    // quantity.
    EXPECT_EQ(value(QStringLiteral("SELECT remark FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
                  .toString()
                  .trimmed(),
              QStringLiteral("back"));
}
