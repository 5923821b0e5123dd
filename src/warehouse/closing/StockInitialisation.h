#pragma once
#include "core/BillOutcome.h"

#include <QString>

namespace ly {

class Connection;

inline const QString kOpeningNotClosedMessage = QStringLiteral("未完成期初结帐,不能进行初始化完成操作!");
inline const QString kInitialisationSucceededMessage = QStringLiteral("初始化完成设置成功!");
inline const QString kInitialisationFailedMessage = QStringLiteral("初始化完成设置失败,系统恢复到初始状态!");

// The completion of the warehouse initialisation, in one transaction: the
// completion flag (KF/KFInit) is locked and must still be 0, every warehouse
// row is locked in code order and must have its opening closed, the flag
// moves 0 -> 1 by a conditional update, every warehouse is reopened for the
// first stock period, the opening stock is taken into the stock on hand
// (KF_SP_StartIntoQuan) and the ledgers get their start rows. A second
// workstation that completes at the same moment waits on the flag's lock and
// is then told the initialisation is done; stock is taken in once.
class StockInitialisation {
public:
    explicit StockInitialisation(Connection &conn) : conn_(conn) {}

    // The whole completion; its message comes after the commit.
    BillOutcome complete();
    // The same steps inside the caller's open transaction; a refusal is
    // thrown as an OpeningRefusal with its message.
    void completeWithin();

private:
    void lockFlag();
    void lockClosedWarehouses();
    void setFlag();
    void reopenWarehouses();
    void takeOpeningStockIn();
    // The ledgers' opening rows, counted from the stock just taken in; a
    // ledger that keeps start rows adds its step here.
    void startLedgers();

    Connection &conn_;
    QString storedFlag_;
};

} // namespace ly
