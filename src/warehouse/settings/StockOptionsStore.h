#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <stdexcept>

namespace ly {

class Connection;

// The eight warehouse options as the options dialog shows them, box by box.
// Each box stands for one item code of Gy_AccInformation (system "KF"): the
// rows are found by that code, never by their place in DataType order, so a
// set whose DataType numbers are out of order (or missing) still shows and
// saves every option under its own box.
struct StockOptionBox {
    QString itemCode;
    QString caption;
};
constexpr int kStockOptionBoxes = 8;
enum StockOptionBoxIndex { BoxArea, BoxBatch, BoxShelfLife, BoxFreeze, BoxExceed, BoxAlarm, BoxNegative, BoxHighLow };
const std::array<StockOptionBox, kStockOptionBoxes> &stockOptionBoxes();

using StockOptionFlags = std::array<bool, kStockOptionBoxes>;

// What the dialog shows: each box's value (a stored value reads as ticked
// when it is a number other than 0; empty or other text reads unticked),
// whether the account set has its row, and whether the options are locked
// because the warehouse initialisation is complete.
struct StockOptionsView {
    StockOptionFlags ticked{};
    StockOptionFlags present{};
    bool readOnly = false;
};

// The boxes' dependencies, applied after every change and after loading:
// shelf life only with batches, the warehouse's own limits only with the
// high/low alarm. A box whose master is unticked is unticked and disabled;
// ticking the master enables it without ticking it. Read-only disables all.
struct StockOptionBoxStates {
    StockOptionFlags ticked{};
    StockOptionFlags enabled{};
};
StockOptionBoxStates applyStockOptionDependencies(StockOptionFlags ticked, bool readOnly);

// The save was refused because the warehouse initialisation completed (on
// this or another workstation) while the dialog was open. what() is the
// operator's message.
class StockOptionsLocked : public std::runtime_error {
public:
    StockOptionsLocked();
    QString message() const { return QString::fromUtf8(what()); }
};

// Reads and writes the warehouse options (the only writer in the program).
class StockOptionsStore {
public:
    explicit StockOptionsStore(Connection &conn) : conn_(conn) {}

    // Throws AccountSetDataMissing when the set has no initialisation flag.
    StockOptionsView load();

    struct SaveOutcome {
        QStringList missingCodes; // boxes whose row the account set lacks: nothing saved for them
    };
    // One transaction: locks the initialisation flag and the option rows,
    // re-reads the flag (refusing with StockOptionsLocked once it is set),
    // then writes every present row by its item code in one statement. The
    // dependency rule is applied first, so an inconsistent pair is never
    // stored. Throws DbError or AccountSetDataMissing (nothing written).
    SaveOutcome save(const StockOptionFlags &ticked);

    // "参数信息保存完毕!", followed by the boxes left unsaved when rows are missing.
    static QString savedMessage(const SaveOutcome &outcome);

private:
    QStringList presentCodes(bool lock);
    Connection &conn_;
};

// One period of the accounting calendar as the calendar view lists it.
struct CalendarPeriod {
    int period = 0;
    QDate first, last;
    bool warehouseClosed = false;
};
// The periods of one year in period order.
QVector<CalendarPeriod> warehouseCalendar(Connection &conn, int year);

} // namespace ly
