/*
 * Compares the stored schema version with the program's own and words the refusal; equal versions
 * give an empty string, meaning no refusal.
 */
#include "SchemaVersion.h"

namespace ly {

QString schemaVersionRefusalText(const QString &database, int stored, int own)
{
    if (stored > own)
        return QStringLiteral("数据库 %1 的结构版本 %2 比本程序的版本 %3 新，请使用新版程序。").arg(database).arg(stored).arg(own);
    if (stored < own)
        return QStringLiteral("数据库 %1 的结构版本 %2 比本程序的版本 %3 旧，请先用 lanyue-admin upgrade %1 升级。")
            .arg(database)
            .arg(stored)
            .arg(own);
    return {};
}

} // namespace ly
