#pragma once
#include "core/BillOutcome.h"
#include "settlement/SettlementRecords.h"

#include <functional>

namespace ly {

class Connection;

// What the automatic settlement dialog asks for; an empty value adds no
// condition. Dates bound invoice dates and receipt dates alike.
struct AutoSettlementConditions {
    QDate from;
    QDate to;
    QString supplierCode;
    QString materialClass; // class code; its subclasses too
    QString materialCode;
};

// What a run did, for the dialog and the tests.
struct AutoSettlementResult {
    BillOutcome outcome;
    int settledInvoices = 0;
    int skippedInvoices = 0; // a line without a partner, or a changed document
    QVector<long long> bills;
};

// Settles in one transaction every open audited invoice of the conditions
// whose every line finds an open audited receipt line of the same supplier,
// material and quantity in stock units; each becomes one settlement bill with
// its links, completed by Kf_Sp_BalanceRelation, and, when the account set
// makes costed receipts, one costed receipt per receipt involved.
//
// The run locks the settlement numbering first, reads the open invoice lines
// and the candidate receipt lines once each and pairs them in memory, never
// giving one receipt line to two invoice lines. It locks the invoices with
// their lines and the receipts they pair with and their lines, each kind in
// key order and many to a statement, and re-reads them in statements of
// their own; invoice by invoice, an invoice or receipt that changed
// meanwhile leaves the invoice unsettled and the run goes on (a receipt line
// it gives back may go to a later invoice, whose documents are then locked
// and read on their own), except a receipt that is gone while costed receipts are made,
// which rolls the whole run back with "结算过程中某单据发生变化,结算失败!". The settlements that may go are then written in
// invoice order, their ids and numbers taken in one block each. Every
// failure rolls the whole run back and says so; the completion is told
// after the commit.
class AutoSettlementStore {
public:
    using Progress = std::function<void(int done, int total)>;

    AutoSettlementStore(Connection &conn, SettlementContext ctx);
    AutoSettlementResult run(const AutoSettlementConditions &conditions, const Progress &progress = {});

private:
    Connection &conn_;
    SettlementContext ctx_;
};

} // namespace ly
