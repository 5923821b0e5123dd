#pragma once
#include "core/DocumentSaveRules.h"
#include "core/PeriodGuard.h"
#include "sales/contracts/Contract.h"
#include "sales/SalesDocumentSave.h"
#include "sales/orders/SalesOrder.h"

#include <functional>
#include <optional>

namespace ly {

class Connection;

// The save rules the contract's layouts give (header fields, grid columns).
using ContractSaveRules = SalesOrderSaveRules;

// Loading, saving and deleting contracts in XS_ContractMain and
// XS_ContractSub. Nothing is shown from here except the sales period check's
// own message: every outcome comes back to the window, which shows it.
class ContractStore {
public:
    ContractStore(Connection &conn, SalesOrderContext ctx);

    // The contract with its lines in line order, as the window shows it:
    // texts trimmed, stored numbers as plain number text, dates yyyy-mm-dd
    // (empty for none and for a date in 1900), and the header's RowVer.
    // nullopt when it no longer exists.
    std::optional<ContractDraft> load(long long id);

    // The save, in the order the operator is told: required header fields,
    // `headerFieldChecks` (the window's field checks, which may fill the
    // contract from a quotation; false after telling the operator stops the
    // save), the currency and its rate, the finish date against the contract
    // date, the lines (planned date, required cells, the material exists, no
    // material twice, tax rate), at least one line, the sales period; then one
    // transaction.
    //
    // A new contract takes its number and record id inside it. An existing
    // one is locked first and refused when it is gone
    // (kContractVanishedMessage), audited meanwhile
    // (kContractAuditedEditMessage), booked in a closed sales period (also
    // when re-dated out of one) or changed since it was loaded
    // (kDocumentChangedMessage); its header is rewritten (never Maker,
    // Checker or Closer) and its lines replaced, renumbered 1 to n. A
    // contract filled from a quotation locks that quotation and re-checks it
    // audited and open. On success `draft` holds the id, the number, the
    // normalised conversion flag and the new row version.
    BillOutcome save(ContractDraft &draft, SaveMode mode, const ContractSaveRules &rules,
                     const std::function<bool(ContractDraft &)> &headerFieldChecks = {});

    // Deletes an unaudited contract, lines first, in one transaction under
    // its row lock; the right `right` is asked first (empty: the caller has
    // asked it already, as the window does before its question). A contract
    // gone meanwhile is told kContractVanishedMessage, one booked in a closed
    // sales period the period guard's message, an audited one
    // kContractAuditedEditMessage. The price list stays.
    BillOutcome remove(long long id, const QString &right = kRightContractEdit);

    // Whether the contract may still be edited or deleted: refused with
    // kContractAuditedEditMessage when audited; a contract that is gone
    // passes (its delete then removes nothing).
    BillOutcome checkEditable(long long id);

    bool exists(long long id);

private:
    BillOutcome checkHeader(const ContractDraft &draft, const QVector<HeaderFieldRule> &rules) const;
    BillOutcome checkLines(const ContractDraft &draft, const QVector<LineColumnRule> &rules);
    BillOutcome write(ContractDraft &draft, SaveMode mode, int year, int period);
    // The steps of write(), inside its transaction. A new contract takes its
    // number and id into `key`.
    BillOutcome insertHeader(const ContractDraft &draft, int year, int period, QVariantMap &header,
                             SalesDocumentKey &key);
    BillOutcome rewriteHeader(const ContractDraft &draft, int year, int period, const QVariantMap &header);

    Connection &conn_;
    SalesOrderContext ctx_;
};

// Fills `draft` from the audited, open quotation numbered `quotationCode`
// (read from Xs_V_Quotation): the header's quotation, customer, sell type,
// department, salesperson, currency and rate, delivery address, payment,
// transport way, remark and maker; the type, signatories, place of signing,
// deposit, finish date, checker and closer emptied; the contract number and
// date kept. The lines are replaced by the quotation's, as it holds them.
// Refused with kQuotationMissingMessage or kQuotationNotOpenMessage
// (information icon) leaving `draft` untouched: the window then starts a new
// contract, or in the edit state empties only the quotation field.
// A quotation of a customer outside the range of `operatorCode` is one he
// cannot pick: told as no such quotation.
BillOutcome fillContractFromQuotation(Connection &conn, const QString &quotationCode, ContractDraft &draft,
                                      const QString &operatorCode = {});
// What that fill writes that the quotation keeps without a key (its
// department, payment terms and transport way): another workstation may have
// deleted those rows, and the save asks them again.
inline const QVector<int> kContractFieldsAskedAgainFromQuotation{CFieldDepartment, CFieldPayment, CFieldTransferWay};

// For a sales order saved from contract `contractId`, inside its
// transaction: locks the contract's header, so that an unaudit waits for the
// order's commit and then finds it, and refuses a contract that is gone or no
// longer audited and open ("此合同已经被关闭或未被审核!"). An order saved again
// (`orderId`, 0 for a new one) that already named the contract only takes
// the lock.
BillOutcome lockContractForOrder(Connection &conn, long long contractId, long long orderId = 0);

// The same in two steps, for a save that reads everything it judges before
// it judges any of it and knows already which contract its stored order
// named. The read: the contract's header locked and its state read (found,
// and audited and open).
struct ContractForOrder {
    bool found = false;
    bool open = false;
};
ContractForOrder lockContractStateForOrder(Connection &conn, long long contractId);
// The verdict on that state: the refusals of lockContractForOrder, where
// `alreadyNamed` says the stored order named this contract already.
BillOutcome judgeContractForOrder(const ContractForOrder &contract, bool alreadyNamed);

} // namespace ly
