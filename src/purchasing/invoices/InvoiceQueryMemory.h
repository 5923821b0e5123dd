#pragma once
#include "purchasing/invoices/InvoiceListFilter.h"

#include <array>
#include <optional>

namespace ly {

// What the invoice query dialog remembers while it stays loaded: per list
// kind (1 to 4) the conditions last confirmed with OK, and the kind whose
// conditions its fields hold now. Opened for the kind it shows, the fields
// stay as they are (unconfirmed edits included); opened for another kind,
// they take that kind's remembered conditions or, when none, the defaults,
// which are then remembered as shown. OK remembers; a list that forgets its
// kind on closing drops that kind alone; unloading the dialog drops all.
class InvoiceQueryMemory {
public:
    explicit InvoiceQueryMemory(QString businessDate = {}) : businessDate_(std::move(businessDate)) {}

    // The dialog shown for `kind`: what its fields must hold now, or nothing
    // when they keep what they hold.
    std::optional<InvoiceQuerySnapshot> activate(int kind);
    // OK for `kind` with the fields' values.
    void confirm(int kind, const InvoiceQuerySnapshot &s);
    // The operator closed the dialog's window while it served `kind`.
    void hidden(int kind) { shown_ = kind; }
    // A closing list of `kind` drops what is remembered for it.
    void forget(int kind);

    std::optional<InvoiceQuerySnapshot> remembered(int kind) const;
    int shownKind() const { return shown_; }
    void setBusinessDate(const QString &date) { businessDate_ = date; }

    // Whether a closing list unloads the dialog: when no other invoice list
    // stays open (`openLists` counts the closing one).
    static bool unloadsWhenListCloses(int openLists) { return openLists < 2; }

private:
    static bool valid(int kind) { return kind >= 1 && kind <= 4; }

    QString businessDate_;
    int shown_ = 0;
    std::array<std::optional<InvoiceQuerySnapshot>, 5> kept_{};
};

} // namespace ly
