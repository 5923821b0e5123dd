#pragma once
#include "sales/invoices/InvoiceFixture.h"
#include "sales/returns/SalesReturn.h"

#include <functional>
#include <tuple>

// The invoices' account set with HKD at 0.9 besides, for the running totals
// that deliveries, returns and invoices keep on order lines and delivery
// (return) lines: every one of them as stored, and the same worked out from
// the documents on file (the audited deliveries and returns, the links of
// the audited invoices), written here apart from the program's rule.
class SalesTotalsDbTest : public InvoiceDbTest {
protected:
    void SetUp() override;

    // Every running total of every order line and delivery (return) line,
    // one row each ("order 5/1: ..." and "line 7/1: ..."), as stored, and as
    // the documents on file say.
    QStringList stored();
    QStringList recomputed();

    // An audited order of C001 in USD at `rate`, one line per material:
    // (code, quantity, price with tax at 17 per cent).
    long long order(const QVector<std::tuple<const char *, const char *, const char *>> &lines, const char *rate);

    // A delivery filled from the order (each line what is left of it) in
    // `code` at `rate`, each line then shaped by `shape` (false leaves it
    // out); saved, not audited. 0 when refused.
    long long delivery(long long orderId, const QString &code, const QString &rate,
                       const std::function<bool(ly::DeliveryLine &)> &shape);
    // A line of `quantity` delivered and received (none: as filled) at
    // `price` with tax (none: as filled), or at the total `whole`.
    static bool shaped(ly::DeliveryLine &l, const QString &quantity, const QString &price, const QString &whole = {});

    // A return of the delivery, `quantities` of its lines (in line order;
    // "0" leaves a line out), in its currency or `code` at `rate`; saved,
    // not audited. 0 when refused.
    long long salesReturn(long long deliveryId, const QStringList &quantities, const QString &code = {},
                          const QString &rate = {});
    // The return's lines set to `quantities` (as above) through the cell
    // check; false when it refuses one or none is left.
    bool setReturned(ly::ReturnDraft &r, const QStringList &quantities);

    // An invoice of `kind` of `quantity` of line `line` of the delivery (or
    // return) at `price` with tax, or with `whole` at that total, in `code`
    // at `rate`, credit or cash; saved, not audited. 0 when refused.
    long long invoice(const ly::InvoiceKind &kind, long long source, int line, const QString &quantity,
                      const QString &price, const QString &code, const QString &rate, bool credit,
                      const QString &whole = {});
    // The invoice line priced anew at `price` with tax, or at the total `whole`.
    static void price(ly::InvoiceLine &l, const QString &price, const QString &whole = {});

    // A column of the row of `table` whose `key` is `id`, as number text.
    QString column(const char *table, const char *key, long long id, const char *column);
};
