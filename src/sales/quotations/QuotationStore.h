#pragma once
#include "sales/quotations/Quotation.h"
#include "sales/orders/SalesOrderStore.h"

#include <functional>
#include <optional>

namespace ly {

class Connection;

// Loading and saving quotations in XS_QuotationMain and XS_QuotationSub.
// Nothing is shown from here except the sales period check's own message:
// every outcome comes back to the window, which shows it.
class QuotationStore {
public:
    QuotationStore(Connection &conn, SalesOrderContext ctx);

    // The quotation with its lines in line order, as the window shows it:
    // texts trimmed, stored numbers as plain number text, dates yyyy-mm-dd
    // (empty for none and for a date in 1900), and the header's RowVer.
    // nullopt when it no longer exists.
    std::optional<QuotationDraft> load(long long id);

    // The save, in the order the operator is told: required header fields,
    // `headerFieldChecks` (the window's field checks; false after telling the
    // operator stops the save), the lines (pre-delivery date, required cells,
    // the material exists), at least one line, an exchange rate above zero,
    // the sales period; then one transaction.
    //
    // Inside it the sales period of the date is guarded again (a close may
    // have committed since the check). A new quotation takes its number and
    // record id inside it. An existing one is locked first and refused when
    // it is gone (kQuotationVanishedMessage), its customer outside the
    // operator's range (kCustomerOutOfRangeMessage, SalesOrderContext::answerRange),
    // booked in a closed sales period
    // (the guard's message, also when it is re-dated out of one), audited meanwhile
    // (kQuotationAuditedEditMessage) or changed since it was loaded
    // (kDocumentChangedMessage, when draft.rowVersion is known); its header is
    // rewritten and its lines replaced, renumbered 1 to n, with the order,
    // price-back and closed marks at 0. A line keeps the buyer allocation of
    // the stored line of its material. The other side's seen mark is 0 on
    // every line: cg_ck after a save by sales (department 1), xs_ck after one
    // by purchasing. On success `draft` holds the id, the number, the
    // normalised conversion flag and the new row version.
    BillOutcome save(QuotationDraft &draft, SaveMode mode, const SalesOrderSaveRules &rules,
                     const std::function<bool(QuotationDraft &)> &headerFieldChecks = {});

    // Deletes an unaudited quotation (deleteUnauditedQuotation); a failure
    // is told with the documents' delete message.
    BillOutcome remove(long long id);
    // The window's early check before an edit or a delete
    // (storedSalesDocumentEditable): the customer in the operator's range
    // (SalesOrderContext::answerRange), then not audited (kQuotationAuditedEditMessage).
    BillOutcome editable(long long id);

    bool exists(long long id);

private:
    BillOutcome checkLines(const QuotationDraft &draft, const QVector<LineColumnRule> &rules);
    BillOutcome write(QuotationDraft &draft, SaveMode mode, int year, int period);

    Connection &conn_;
    SalesOrderContext ctx_;
};

// Deletes a quotation, lines first, in one transaction under its row lock:
// refused when it is gone (kQuotationVanishedMessage), its customer outside
// the range of the operator `rangeOf` (kCustomerOutOfRangeMessage; none: no
// one's range, SalesOrderContext::answerRange), booked in a closed sales
// period (the period guard's message) or audited
// (kQuotationAuditedEditMessage), all with nothing removed; one that waited
// for another user's change reads what it left (againWhenMovedMeanwhile).
// A database failure is thrown, rolled back.
BillOutcome deleteUnauditedQuotation(Connection &conn, long long id, const std::optional<QString> &rangeOf);

} // namespace ly
