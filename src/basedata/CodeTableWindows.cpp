/*
 * Registers the factories of four base data windows and fills the tables behind such windows with
 * demo rows. Plain code lists go through codeNameRows and insertMissing; currencies and staff have
 * loops of their own, because a currency needs a computed row number and a person a department
 * that exists. All demo rows share one transaction, committed at the end.
 */
#include "basedata/CodeTableWindows.h"

#include "basedata/Gy_BaseSet.h"
#include "basedata/Gy_ForeignCurrency.h"
#include "basedata/Gy_InOutClass.h"
#include "basedata/Gy_Person.h"
#include "widgets/WindowRegistry.h"
#include "db/Connection.h"

namespace ly {

namespace {

// Meant for queries that select a constant 1: any matching row then gives a valid value, and no
// row an invalid one.
bool exists(Connection &conn, const QString &sql, const QVariantList &args)
{
    return conn.scalar(sql, args).isValid();
}

// Only the key decides whether a row is missing; an existing row keeps its name and other values.
// Each row must hold a value under keyColumn. Table and column names are spliced into the SQL, so
// they must be constants from the code, while the key itself is bound.
void insertMissing(Connection &conn, const QString &table, const QString &keyColumn, const QVector<QVariantMap> &rows)
{
    for (const QVariantMap &row : rows)
        if (!exists(conn, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, keyColumn), {row.value(keyColumn)}))
            conn.insertRow(table, row);
}

// Turns code and name pairs into the row maps insertMissing takes, one map with two columns for
// each pair.
QVector<QVariantMap> codeNameRows(const QString &codeColumn, const QString &nameColumn,
                                  const QVector<std::pair<const char *, const char *>> &rows)
{
    QVector<QVariantMap> out;
    for (const auto &[code, name] : rows)
        out.append({{codeColumn, QString::fromUtf8(code)}, {nameColumn, QString::fromUtf8(name)}});
    return out;
}
} // namespace

// Each kind gets a factory, so no window is built until the registry calls it.
void registerCodeTableWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_InOutClassKind, [] { return freshWindow<Gy_InOutClass>(); });
    registry.registerKind(Gy_BaseSetKind, [] { return freshWindow<Gy_BaseSet>(); });
    registry.registerKind(Gy_ForeignCurrencyKind, [] { return freshWindow<Gy_ForeignCurrency>(); });
    registry.registerKind(Gy_PersonKind, [] { return freshWindow<Gy_Person>(); });
}

void addCodeTableDemoData(Connection &conn)
{
    Transaction t(conn);
    QVector<QVariantMap> categories;
    // The flag is 1 for the receipts, codes 101 to 109, and 0 for the issues, codes 201 to 209. A
    // new category needs the flag that fits its direction.
    for (const auto &[code, name, flag] :
         {std::tuple("101", "采购入库", 1), std::tuple("102", "产成品入库", 1), std::tuple("103", "调拨入库", 1),
          std::tuple("109", "其他入库", 1), std::tuple("201", "销售出库", 0), std::tuple("202", "材料出库", 0),
          std::tuple("203", "调拨出库", 0), std::tuple("209", "其他出库", 0)})
        categories.append({{QStringLiteral("InOutClassCode"), QString::fromUtf8(code)},
                           {QStringLiteral("InOutClassName"), QString::fromUtf8(name)},
                           {QStringLiteral("inoutflag"), flag}});
    insertMissing(conn, QStringLiteral("Gy_InOutClass"), QStringLiteral("InOutClassCode"), categories);

    insertMissing(conn, QStringLiteral("Gy_TransferWay"), QStringLiteral("TransferWayCode"),
                  codeNameRows(QStringLiteral("TransferWayCode"), QStringLiteral("TransferWayName"),
                               {{"01", "快递"}, {"02", "空运"}, {"03", "海运"}, {"04", "汽运"}, {"05", "自提"}}));
    insertMissing(conn, QStringLiteral("Gy_Settlement"), QStringLiteral("SSCode"),
                  codeNameRows(QStringLiteral("SSCode"), QStringLiteral("SSName"),
                               {{"01", "现金"}, {"02", "电汇"}, {"03", "支票"}, {"04", "银行承兑汇票"}, {"05", "信用证"}}));
    insertMissing(conn, QStringLiteral("Gy_UnitSet"), QStringLiteral("UnitCode"),
                  codeNameRows(QStringLiteral("UnitCode"), QStringLiteral("UnitName"),
                               {{"PCS", "个"}, {"KPCS", "千个"}, {"REEL", "盘"}, {"TUBE", "管"}, {"TRAY", "托盘"}, {"BOX", "箱"}}));

    // Currencies: their row numbers follow the standard currency's (1), so
    // the US dollar, which new orders and deliveries take, is number 2.
    for (const auto &[code, name, rate] : {std::tuple("USD", "美元", "7.1"), std::tuple("HKD", "港币", "0.91"),
                                           std::tuple("EUR", "欧元", "7.75")}) {
        // Checked before the insert, so a currency already there is skipped and uses up no row
        // number.
        if (exists(conn, QStringLiteral("SELECT 1 FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"), {QString::fromUtf8(code)}))
            continue;
        // The number is computed by the insert itself as the highest i_id plus one. With only the
        // standard currency at 1, USD gets 2, HKD 3 and EUR 4, so the order of the list matters.
        // On an empty table MAX is null and COALESCE makes the first number 1. The same rate goes
        // into AccRate and AdjustRate.
        conn.execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate, AdjustRate, "
                                    "ConvertFlag, IDec, StandardFlag, i_id) SELECT ?, ?, ?, ?, 0, 2, 0, "
                                    "COALESCE(MAX(i_id), 0) + 1 FROM Gy_ForeignCurrency"),
                     {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromLatin1(rate), QString::fromLatin1(rate)});
    }

    // Staff; a department only where the demo set has it. An operator's code
    // is also his staff code: the demo operators 002 (salesperson), 003
    // (buyer) and 004 (manager) are staff of the sales department 01, the
    // purchasing department 02 and the management office 03.
    for (const auto &[code, name, dept, prop] :
         {std::tuple("001", "王建国", "03", "总经理"), std::tuple("002", "张丽", "01", "业务员"),
          std::tuple("003", "王强", "02", "采购员"), std::tuple("004", "刘总", "03", "销售总监"),
          std::tuple("005", "刘强", "04", "仓管员"), std::tuple("006", "李明", "0101", "业务员"),
          std::tuple("007", "陈晓燕", "02", "采购员")}) {
        // Either a taken code or a taken name skips the person, so a demo entry never doubles
        // somebody entered by hand.
        if (exists(conn, QStringLiteral("SELECT 1 FROM Gy_Person WHERE PersonCode = ? OR PersonName = ?"),
                   {QString::fromUtf8(code), QString::fromUtf8(name)}))
            continue;
        const QString deptCode = QString::fromUtf8(dept);
        // Without this test a person could point to a department that is not there. Staff code 006
        // asks for "0101"; if that department is missing, the person is still added, with an empty
        // DeptCode.
        const bool hasDept =
            !deptCode.isEmpty() && exists(conn, QStringLiteral("SELECT 1 FROM Gy_Department WHERE DeptCode = ?"), {deptCode});
        conn.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QString::fromUtf8(code)},
                                                     {QStringLiteral("PersonName"), QString::fromUtf8(name)},
                                                     {QStringLiteral("DeptCode"), hasDept ? deptCode : QString()},
                                                     {QStringLiteral("PersonProp"), QString::fromUtf8(prop)}});
    }
    t.commit();
}

} // namespace ly
