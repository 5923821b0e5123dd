#pragma once
#include "db/Decimal.h"

#include <QString>
#include <QVector>

namespace ly {

class Connection;

// A stock row of Kf_NowQuan is found by its key: warehouse, storage area
// ('' for none), material and batch ('' for none).
struct StockRowKey {
    QString whCode{};
    QString area{};
    QString material{};
    QString batch{};
};

// The three limits a stock row carries; 0 means none.
struct StockLimits {
    Decimal high{};
    Decimal low{};
    Decimal safe{};
    bool operator==(const StockLimits &o) const { return high == o.high && low == o.low && safe == o.safe; }
};

// One row of the stock query: the stock row with its names and the limits as
// they stood when it was read.
struct StockQueryRow {
    StockRowKey key{};
    QString whName{};
    QString areaName{};
    QString materialName{};
    QString model{};
    QString unitName{};
    Decimal endQuan{};
    StockLimits limits{};
};

// The stock on hand of every warehouse from KF_V_NowQuan, narrowed by a
// warehouse code and an exact material code (each only when not empty),
// ordered by material code.
QVector<StockQueryRow> queryStockRows(Connection &conn, const QString &whCode, const QString &material);

enum class LimitSaveResult {
    Saved,   // the row now carries the typed limits
    Changed, // someone changed the row's limits since they were read; nothing written
    Gone,    // the stock row no longer exists; nothing written
};

// Writes the typed limits of one stock row in one transaction, as a
// conditional update on the limits as they were read (never on EndQuan, which
// the documents move meanwhile). Throws DbError when the database fails.
LimitSaveResult saveStockLimits(Connection &conn, const StockRowKey &key, const StockLimits &loaded,
                                const StockLimits &typed);

// Told when another user changed the limits of the row being saved.
QString stockRowChangedMessage();

} // namespace ly
