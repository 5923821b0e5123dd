/*
 * Builds an April 2024 data set through the real stores and hands tests a table of actions to
 * replay against it. SetUp first fixes the calendar and the purchase receipt with plain SQL, then
 * saves documents and keeps their ids in the fixture's members. The draft builders return unsaved
 * drafts, which SetUp and the action lists share. Each action is a closure that gets its
 * connection only when run, so one list serves the test's own connection or a second, competing
 * one. storedRows gives the text snapshot that tests compare before and after an action.
 */
#include "warehouse/closing/ClosedMonthFixture.h"

#include "db/Connection.h"

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;

namespace {

// The two dates lie in different periods: documents start on the first, and the edits below move
// them to the second, so that saving takes them out of April.
const QDate kApril15(2024, 4, 15);
const QDate kMay10(2024, 5, 10);

// The parse result is dereferenced unchecked, so pass only literals that are valid numbers.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

// A failed expectation is recorded but does not stop SetUp, so later steps still run; the first
// failure reported is the one to look at.
void expectDone(const BillOutcome &o, const char *what)
{
    EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
}

} // namespace

void ClosedMonthDb::SetUp()
{
    // Has to come first: the statements below already need the connection and the purchase
    // receipt's id, both inherited.
    TransferDbTest::SetUp();
    Connection &c = conn();
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"));
    // Marks periods 1 to 3 closed, which leaves April as the first open period of 2024 for the
    // documents that follow.
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
    c.execute(QStringLiteral("UPDATE Gy_InOutMain SET kjYear = 2024, Period = 4, KFChecker = '张仓管' WHERE InOutMainID = ?"),
              {purchase});

    ly::TransferDraft d = newTransfer(kApril15);
    // t1 stays unaudited because the edit, delete and audit actions need it that way; t2 is
    // audited to give the unaudit action its start.
    t1 = trSaved(d);
    ly::TransferDraft e = trDraft("01", "03");
    e.lines = {trLine("M1", "1", "A1", "")};
    t2 = trSaved(e);
    expectDone(trStore().audit(t2), "t2 audited");

    // Saves one stocktake dated April 15 and returns its id. The outcome is only expected, so
    // after a failed save the id returned is whatever the draft holds.
    const auto stocktake = [&](const char *wh, const char *material, const char *area, const char *batch,
                               const char *counted) {
        ly::StocktakeDraft s;
        s.warehouse = QString::fromLatin1(wh);
        s.date = kApril15;
        ly::StocktakeLine l;
        l.material = QString::fromLatin1(material);
        l.area = QString::fromLatin1(area);
        l.batch = QString::fromLatin1(batch);
        l.countedQuantity = dec(counted);
        l.price = Decimal(2);
        l.planPrice = Decimal(3);
        s.lines = {l};
        // Fills in the lines' book quantities from the stock at this moment, so it comes before
        // the save, and moving a stocktake among the other documents can change its difference.
        stOn(c).refreshBookQuantities(s.warehouse, s.lines);
        expectDone(stOn(c).save(s), "stocktake saved");
        return s.id;
    };
    // Taken through save, activate and post in that order, so that the undo action has a posting
    // to take back.
    s1 = stocktake("01", "M1", "A1", "", "7");
    expectDone(stOn(c).activate(s1), "s1 activated");
    expectDone(stOn(c).post(s1), "s1 posted");
    s2 = stocktake("02", "M1", "B1", "", "4");
    s3 = stocktake("02", "M2", "B1", "P1", "2");
    // Stops short of posting: s3 is the stocktake the post action works on, while s2 is left
    // merely saved for edit, delete and activate.
    expectDone(stOn(c).activate(s3), "s3 activated");

    // Looping over the members' addresses lets one body fill both ids: r1 gets quantity 2, r2
    // quantity 1.
    for (long long *id : {&r1, &r2}) {
        ly::RequisitionDraft r = newRequisition(QStringLiteral("2024-04-15"), id == &r1 ? "2" : "1");
        expectDone(reqOn(c).save(r, ly::SaveMode::New, {}), "requisition saved");
        *id = r.id;
    }
    expectDone(reqOn(c).audit(r2), "r2 audited");

    // A named draft is needed because save writes the new id back into it, which is read two lines
    // on.
    ly::MaterialReceiptDraft m = newMaterialReceipt(kApril15, "01", "5");
    expectDone(mrOn(c).save(m), "mr1 saved");
    mr1 = m.id;
    ly::MaterialReceiptDraft n = newMaterialReceipt(kApril15, "02", "2");
    expectDone(mrOn(c).save(n), "mr2 saved");
    mr2 = n.id;
    expectDone(mrOn(c).audit(mr2), "mr2 audited");

    expectDone(ly::PurchaseLineWriteOffStore(c).writeOff({{purchase, 1}}, kApril15), "written off");
}

// The business date is separate from a document's own date; tests pass another one to steer the
// period a posting goes into.
ly::StocktakeStore ClosedMonthDb::stOn(Connection &c, const QDate &business) const
{
    ly::StocktakeStore s(c, context());
    s.setBusinessDate(business);
    s.setAccountingYear(2024);
    return s;
}

ly::RequisitionStore ClosedMonthDb::reqOn(Connection &c) const
{
    ly::RequisitionContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    // Stays April 15 even when the requisition itself carries another date.
    ctx.businessDate = kApril15;
    return ly::RequisitionStore(c, ctx);
}

void ClosedMonthDb::closeApril(Connection &c)
{
    // One transaction spans the three warehouses. The closing calls return no outcome, so a
    // failure surfaces as an exception, and the 0 is just a value for the lambda to return.
    ly::inTransaction(c, [&] {
        for (const char *w : {"01", "02", "03"})
            ly::closeWarehouseMonth(c, QStringLiteral("张仓管"), april, QString::fromLatin1(w));
        return 0;
    });
}

void ClosedMonthDb::undoApril(Connection &c)
{
    ly::inTransaction(c, [&] {
        for (const char *w : {"01", "02", "03"})
            ly::undoWarehouseMonth(c, QStringLiteral("张仓管"), april, QString::fromLatin1(w));
        return 0;
    });
}

ly::TransferDraft ClosedMonthDb::newTransfer(const QDate &date) const
{
    ly::TransferDraft d = trDraft("01", "02");
    d.date = date;
    d.lines = {trLine("M1", "4"), trLine("M2", "3", "A1", "B1", "P1")};
    return d;
}

// The book quantities are read on the connection passed in, which should be the one that later
// saves the draft.
ly::StocktakeDraft ClosedMonthDb::newStocktake(Connection &c, const QDate &date) const
{
    ly::StocktakeDraft s;
    s.warehouse = QStringLiteral("01");
    s.date = date;
    ly::StocktakeLine l;
    l.material = QStringLiteral("M2");
    l.area = QStringLiteral("A1");
    l.batch = QStringLiteral("P1");
    l.countedQuantity = Decimal(5);
    s.lines = {l};
    stOn(c).refreshBookQuantities(s.warehouse, s.lines);
    return s;
}

// The date is text here, in ISO form as in 2024-04-15, and the warehouse field takes its name
// together with its code.
ly::RequisitionDraft ClosedMonthDb::newRequisition(const QString &date, const char *quantity)
{
    ly::RequisitionDraft r;
    r.header.setField(ly::ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    r.header.setField(ly::ReqFieldDate, date);
    ly::RequisitionLine l;
    l.MNumber = QStringLiteral("M1");
    l.IssueQuan = QString::fromLatin1(quantity);
    r.lines = {l};
    return r;
}

ly::MaterialReceiptDraft ClosedMonthDb::newMaterialReceipt(const QDate &date, const char *warehouse,
                                                           const char *quantity)
{
    ly::MaterialReceiptDraft m;
    m.date = date;
    m.warehouse = QString::fromLatin1(warehouse);
    m.lines = {{QStringLiteral("M1"), QString::fromLatin1(quantity), QStringLiteral("2"), QStringLiteral("10")}};
    return m;
}

QStringList ClosedMonthDb::storedRows()
{
    QStringList out;
    for (const char *table : {"Gy_InOutMain", "Gy_InoutSub", "KF_MoveMain", "KF_MoveSub", "Kf_InventoryMain",
                              "Kf_InventorySub", "Kf_IssueMain", "Kf_IssueSub", "Kf_NowQuan", "gy_material", "KF_Batch",
                              "gy_warehouse", "KF_Ledger", "KF_MateLedger"}) {
        // A table name cannot be a bound parameter, so it is put into the text; the names come
        // from the fixed list above.
        const ly::RecordSet rs = conn().query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        QStringList rows;
        for (int r = 0; r < rs.recordCount(); ++r) {
            // Each row starts with its table's name, so a mismatch shows where it arose: cells 7
            // and 5 in KF_Batch give "KF_Batch|7|5".
            QStringList cells{QString::fromLatin1(table)};
            for (int f = 0; f < rs.fieldCount(); ++f)
                cells << rs.text(r, f);
            rows << cells.join(u'|');
        }
        // The query has no ORDER BY, so the database may return rows in any order. Sorting within
        // each table makes two snapshots of the same data equal.
        rows.sort();
        out += rows;
    }
    return out;
}

std::vector<ClosedMonthDb::Action> ClosedMonthDb::newDocumentsOn(const QDate &date)
{
    // The closures copy the date but hold a pointer to the fixture, so they must not outlive it.
    // Drafts are built inside run, giving a fresh document at each call. Entries without a refusal
    // keep the default message.
    return {
        {.what = "new transfer saved",
         .run = [this, date](Connection &c) {
             ly::TransferDraft d = newTransfer(date);
             return trStoreOn(c).save(d);
         },
         .shownBeforeTransaction = true},
        {.what = "new stocktake saved",
         .run = [this, date](Connection &c) {
             ly::StocktakeDraft d = newStocktake(c, date);
             return stOn(c).save(d);
         },
         .shownBeforeTransaction = true},
        {.what = "new requisition saved",
         .run = [this, date](Connection &c) {
             ly::RequisitionDraft d = newRequisition(date.toString(Qt::ISODate), "3");
             return reqOn(c).save(d, ly::SaveMode::New, {});
         },
         .shownBeforeTransaction = true},
        {.what = "new material receipt saved",
         .run = [this, date](Connection &c) {
             ly::MaterialReceiptDraft d = newMaterialReceipt(date, "01", "3");
             return mrOn(c).save(d);
         }},
        {.what = "purchase line written off",
         .run = [this, date](Connection &c) { return ly::PurchaseLineWriteOffStore(c).writeOff({{purchase, 2}}, date); }},
    };
}

// Several actions share a document: t1 is re-dated, deleted and audited in turn. They suit a
// caller where each is refused or rolled back; one that commits changes what the next finds.
std::vector<ClosedMonthDb::Action> ClosedMonthDb::actionsOnApril(const QDate &postedOn)
{
    // Loads on the connection it is given, and the result is dereferenced unchecked, so t1 must
    // still exist there.
    const auto editTransfer = [this](Connection &c) {
        ly::TransferDraft d = *trStoreOn(c).load(t1);
        d.date = kMay10;
        return trStoreOn(c).save(d);
    };
    const auto editStocktake = [this](Connection &c) {
        ly::StocktakeDraft d = *stOn(c).load(s2);
        d.date = kMay10;
        return stOn(c).save(d);
    };
    const auto editRequisition = [this](Connection &c) {
        ly::RequisitionDraft d = *reqOn(c).load(r1);
        // The same day as kMay10, written as text for the header field.
        d.header.setField(ly::ReqFieldDate, QStringLiteral("2024-05-10"));
        return reqOn(c).save(d, ly::SaveMode::Edit, {});
    };
    const auto editReceipt = [this](Connection &c) {
        ly::MaterialReceiptDraft d = *mrOn(c).load(mr1);
        d.date = kMay10;
        return mrOn(c).save(d);
    };
    // Always April 15, whatever postedOn is; that date reaches only the stocktake posting.
    std::vector<Action> actions = newDocumentsOn(kApril15);
    // The temporary vector lives until the loop ends, and the non-const reference lets each entry
    // be moved out. The two undo entries carry refusals of their own.
    for (Action &a : std::vector<Action>{
             {.what = "transfer re-dated out of April", .run = editTransfer},
             {.what = "transfer deleted", .run = [this](Connection &c) { return trStoreOn(c).remove(t1); }},
             {.what = "transfer audited", .run = [this](Connection &c) { return trStoreOn(c).audit(t1); }},
             {.what = "transfer unaudited", .run = [this](Connection &c) { return trStoreOn(c).unaudit(t2); }},
             {.what = "stocktake re-dated out of April", .run = editStocktake},
             {.what = "stocktake deleted", .run = [this](Connection &c) { return stOn(c).remove(s2); }},
             {.what = "stocktake activated", .run = [this](Connection &c) { return stOn(c).activate(s2); }},
             {.what = "stocktake posted",
              .run = [this, postedOn](Connection &c) { return stOn(c, postedOn).post(s3); }},
             {.what = "stocktake posting undone",
              .run = [this](Connection &c) { return stOn(c).undo(s1); },
              .refusal = ly::kStocktakeUndoClosed},
             {.what = "requisition re-dated out of April", .run = editRequisition},
             {.what = "requisition deleted", .run = [this](Connection &c) { return reqOn(c).remove(r1); }},
             {.what = "requisition audited", .run = [this](Connection &c) { return reqOn(c).audit(r1); }},
             {.what = "requisition unaudited", .run = [this](Connection &c) { return reqOn(c).unaudit(r2); }},
             {.what = "material receipt re-dated out of April", .run = editReceipt},
             {.what = "material receipt deleted", .run = [this](Connection &c) { return mrOn(c).remove(mr1); }},
             {.what = "material receipt audited", .run = [this](Connection &c) { return mrOn(c).audit(mr1); }},
             {.what = "material receipt unaudited", .run = [this](Connection &c) { return mrOn(c).unaudit(mr2); }},
             {.what = "purchase line write-off undone",
              .run = [this](Connection &c) { return ly::PurchaseLineWriteOffStore(c).undo({{purchase, 1}}); },
              .refusal = ly::kUndoWriteOffPeriodClosedMessage},
         })
        actions.push_back(std::move(a));
    return actions;
}
