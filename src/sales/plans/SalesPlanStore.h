#pragma once
#include "core/KeptRows.h"
#include "sales/plans/SalesPlan.h"

#include <QString>
#include <optional>

namespace ly {

class Connection;

// One plan as its editor's row hands it to the store.
struct PlanToSave {
    PlanKind::Id kind = PlanKind::Department;
    PlanCodes codes{};
    int year = 0;
    PlanFigures figures{};
    // The key the row was loaded (or last saved) under; empty for a plan the
    // row has never stored. A row whose key cells changed keeps it, so that
    // the save moves its plan instead of leaving the old one behind.
    QString loadedKey{};
    // The rows the row's key cells keep, as their checks confirmed them since
    // the row was loaded or last saved: confirmed again under the plan's lock.
    KeptRows kept{};
    // Whose customer range the stored plan keeps to (operatorCustomerFlag,
    // core/OperatorRange.h): a customer plan loaded from the store names a
    // customer of his; none: no one's.
    std::optional<QString> rangeOf{};
};

struct PlanSaved {
    enum Status {
        Saved,
        Duplicate, // another plan holds the key in the year
        YearA,     // the year's first value is not the sum of its months
        YearB,     // nor the second
        NoKey,     // a key code is blank
        Unkept,    // a row a key cell keeps is gone or no longer taken (at `column`)
        OutOfRange, // the stored plan's customer is outside the operator's range (at `column`)
    };
    Status status = Saved;
    QString key{};         // the key now stored under
    long long yearId = 0;  // the id of the year row
    QString message{};     // what the operator is told when not saved
    QString column{};      // the key of the cell refused, if any
};

enum class PlanDeleted {
    Deleted,
    Vanished, // no row of the plan was there any more (deleted meanwhile)
    NoKey,    // the row holds no stored plan: nothing to delete
    OutOfRange, // the plan's customer is outside the operator's range: left whole
};

// Keeps the sales plans of Xs_Plan, thirteen rows a plan under its kind, key
// and year. Both calls run inside the caller's transaction (or one of their
// own), send a fixed number of statements, and touch no row of another
// plan; a save that is not Saved has written nothing the caller may keep:
// it rolls back.
class SalesPlanStore {
public:
    // Locks the plan's rows (and those of the key it was loaded under),
    // refuses a stored plan whose customer is outside plan.rangeOf
    // (kCustomerOutOfRangeMessage), confirms the rows its key cells keep by
    // the cells' own checks, checks
    // the figures and that no other plan holds the key, moves a plan
    // whose key changed, updates the stored periods in place and adds the
    // missing ones. The unique key decides a race between two new plans.
    static PlanSaved save(Connection &conn, const PlanToSave &plan);
    // Removes the plan of that kind, key and year, unless its customer is
    // outside the range of operator `rangeOf` (none: no one's range).
    static PlanDeleted remove(Connection &conn, PlanKind::Id kind, const QString &key, int year,
                              const std::optional<QString> &rangeOf);
    // The message of a plan found deleted by someone else.
    static QString vanishedMessage();
    // The id family of plan rows (Gy_BillNumber).
    static QString idBillCode();
};

} // namespace ly
