#pragma once
#include "purchasing/PurchaseStoreParts.h"
#include "purchasing/rfq/AskPrice.h"

#include <functional>
#include <optional>

namespace ly {

class Connection;

enum class AskPriceSaveMode { New, Edit };

using AskPriceSaveRules = PurchaseOrderSaveRules;

// Loading, saving and deleting requests for quotation in Cg_AskPriceMain and
// Cg_AskPriceSub. Nothing is shown from here: every outcome comes back to the
// window, which shows it.
class AskPriceStore {
public:
    AskPriceStore(Connection &conn, AskPriceContext ctx);

    // The request with its lines in line order, as the window shows it
    // (texts trimmed, numbers as plain text, dates yyyy-mm-dd, empty for
    // none) and its row version; nothing when it no longer exists.
    std::optional<AskPriceDraft> load(long long id);

    // The number the next new request would take; reads only.
    QString previewNumber();

    // The checks in the order the operator is told: required header fields,
    // `headerFieldChecks` (the window's field checks; false after telling
    // the operator stops the save), the request date not before the business
    // date, each line (its required cells, its material purchasable, its
    // numbers, its dates, which it rewrites), at least one line. Then one
    // transaction: a new request takes its number and id inside it; an edited
    // one is claimed by its loaded row version (kAskPriceVanished when gone,
    // kDocumentChangedMessage when saved by another user since), its header
    // rewritten (a cleared code stores NULL) and its lines replaced,
    // renumbered 1 to n. Numbers are rounded to the account set's decimals.
    // On success `draft` holds the id, the number and the new row version.
    BillOutcome save(AskPriceDraft &draft, AskPriceSaveMode mode, const AskPriceSaveRules &rules,
                     const std::function<bool(AskPriceDraft &)> &headerFieldChecks = {});

    // Lines, then header, in one transaction. Removing a request another
    // user already removed removes nothing and is no failure. Supplier quotes
    // that name the request stay.
    BillOutcome remove(long long id);

private:
    // A line's values as the checks read them, so that the write reads no cell twice.
    struct LineValues {
        QVariant quantity, taxMoney, price; // rounded, as the columns take them
        QVariant giveDate, availPeriod;     // NULL for none
    };
    BillOutcome checkLines(AskPriceDraft &draft, const QVector<LineColumnRule> &rules, QVector<LineValues> &values);
    BillOutcome write(AskPriceDraft &draft, AskPriceSaveMode mode, const QVector<LineValues> &values);

    Connection &conn_;
    AskPriceContext ctx_;
};

} // namespace ly
