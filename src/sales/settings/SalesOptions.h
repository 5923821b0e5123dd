#pragma once
#include "core/Session.h"

#include <QString>

namespace ly {

class Connection;

inline const QString kSalesOptionsSaved = QStringLiteral("参数信息保存完毕!");
inline const QString kSalesOptionsFailed = QStringLiteral("参数信息保存失败!");

// The two sales options of the account set (Gy_AccInformation, system
// "Xs"); the only writer in the program.
class SalesOptionsStore {
public:
    explicit SalesOptionsStore(Connection &conn) : conn_(conn) {}

    // What the table holds (a missing row reads as off).
    SalesOptionValues load();
    // Both rows in one transaction, each written or, when the account set
    // lacks it, inserted: "1" for on, "0" for off. Errors are thrown and
    // leave both rows as they were.
    void save(const SalesOptionValues &options);

private:
    Connection &conn_;
};

} // namespace ly
