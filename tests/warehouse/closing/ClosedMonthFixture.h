#pragma once
#include "core/PeriodChecks.h"
#include "warehouse/material-receipt/MaterialReceipt.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/posting/PurchaseLineWriteOff.h"
#include "warehouse/requisition/Requisition.h"
#include "warehouse/stocktake/Stocktake.h"
#include "warehouse/transfer/TransferFixture.h"

#include <functional>
#include <vector>

// The transfers' account set, initialised, its stock periods closed up to
// March 2024, the purchase receipt that brought the stock in booked and
// audited in April, and documents of April 2024 (dated the 15th) in every
// state their actions start from:
//   t1 a transfer 01 -> 02 (M1 4, M2 3 of batch P1), saved; t2 01 -> 03
//      (M1 1), audited;
//   s1 a stocktake of 01 posted (M1 counted 7 of 5: a gain of 2); s2 one of
//      02, saved; s3 one of 02, activated (M2 P1 counted 2 of 3);
//   r1 a requisition of 01, saved; r2 one audited;
//   mr1 a material receipt into 01 (M1 5), saved; mr2 one into 02, audited;
//   the purchase receipt's first line written off on the 15th, its second
//   open.
class ClosedMonthDb : public TransferDbTest {
protected:
    void SetUp() override;

    ly::StocktakeStore stOn(ly::Connection &c, const QDate &business = QDate(2024, 4, 15)) const;
    ly::RequisitionStore reqOn(ly::Connection &c) const;
    ly::MaterialReceiptStore mrOn(ly::Connection &c) const { return ly::MaterialReceiptStore(c, context()); }

    // The month-end close of April (or its undo) for every warehouse, in one
    // run on `c`, inside the caller's transaction when it has one.
    void closeApril(ly::Connection &c);
    void undoApril(ly::Connection &c);

    ly::TransferDraft newTransfer(const QDate &date) const;
    ly::StocktakeDraft newStocktake(ly::Connection &c, const QDate &date) const;
    static ly::RequisitionDraft newRequisition(const QString &date, const char *quantity);
    static ly::MaterialReceiptDraft newMaterialReceipt(const QDate &date, const char *warehouse, const char *quantity);

    // Every row the warehouse's documents, their postings and the ledgers
    // keep, as text in a fixed order, read on the test's connection.
    QStringList storedRows();

    // A state action on a document, as its window calls its store, on the
    // connection given.
    struct Action {
        const char *what;
        std::function<ly::BillOutcome(ly::Connection &)> run;
        // What it is refused with once April is closed.
        QString refusal = ly::kStockPeriodClosedMessage;
        bool shownBeforeTransaction = false; // the window's own check tells it (a message shown)
    };
    // A new document of every kind above saved dated `date` (a transfer, a
    // stocktake, a requisition, a material receipt) and the purchase
    // receipt's open line written off on it.
    std::vector<Action> newDocumentsOn(const QDate &date);
    // Every state action on the documents of April above: saves into April
    // (newDocumentsOn) and out of it, delete, audit, unaudit, activate, post
    // (on the business date `postedOn`) and undo.
    std::vector<Action> actionsOnApril(const QDate &postedOn);

    long long t1 = 0, t2 = 0, s1 = 0, s2 = 0, s3 = 0, r1 = 0, r2 = 0, mr1 = 0, mr2 = 0;
    const ly::StockPeriod april{2024, 4};
};
