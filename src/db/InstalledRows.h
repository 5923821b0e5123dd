#pragma once
#include <QString>

namespace ly {

class Connection;
struct RowsDef;
struct TableDef;
struct UpgradeResult;

// Where an upgrade records the installation rows it wrote (see Upgrade.h).
inline const QString kInstalledTable = QStringLiteral("Xt_InstalledRow");

// Brings the installation rows of one table up to date (see Upgrade.h),
// counting in `r` what it inserted, replaced and left to the users' edits.
void upgradeInstalledRows(Connection &conn, const TableDef &t, const RowsDef &rows, UpgradeResult &r);

} // namespace ly
