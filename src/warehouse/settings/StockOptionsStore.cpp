/*
 * Loads and saves the stock options, which are rows of Gy_AccInformation under the system code KF,
 * as arrays of flags indexed by box. Loading matches rows to boxes by item code and adds whether
 * stock initialisation has made them read-only. Saving settles the dependencies between boxes,
 * locks the rows, checks the initialisation again and writes the present options in one statement,
 * then reports the options that have no row. The year's calendar periods are read separately at
 * the end.
 */
#include "warehouse/settings/StockOptionsStore.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

#include <QVariantList>

namespace ly {

namespace {

// A stored option is on when it reads as a number other than 0 (the
// options loader takes the same leading number).
bool storedTicked(const QString &value)
{
    return leadingWholeNumber(value) != 0;
}

// Gives -1 for a KF row that is no option box, so a caller must test the result before using it as
// an array index.
int boxOf(const QString &itemCode)
{
    const auto &boxes = stockOptionBoxes();
    for (int i = 0; i < kStockOptionBoxes; ++i)
        if (boxes[size_t(i)].itemCode == itemCode) // letter for letter, as the loader matches
            return i;
    return -1;
}

} // namespace

const std::array<StockOptionBox, kStockOptionBoxes> &stockOptionBoxes()
{
    // An entry's position is its index in the ticked, enabled and present arrays, so the order
    // here must agree with the Box constants used by the dependencies.
    static const std::array<StockOptionBox, kStockOptionBoxes> boxes{{
        {QStringLiteral("KF_Area"), QStringLiteral("货区管理")},
        {QStringLiteral("KF_Batch"), QStringLiteral("批次管理")},
        {QStringLiteral("KF_Quan"), QStringLiteral("保质期管理")},
        {QStringLiteral("KF_Forbid"), QStringLiteral("盘点冻结出入库")},
        {QStringLiteral("KF_Exceed"), QStringLiteral("超限额领料")},
        {QStringLiteral("KF_Alart"), QStringLiteral("最高最低报警")},
        {QStringLiteral("KF_Allow"), QStringLiteral("允许负出库")},
        {QStringLiteral("KF_HLFlag"), QStringLiteral("仓库高低储判断")},
    }};
    return boxes;
}

StockOptionBoxStates applyStockOptionDependencies(StockOptionFlags ticked, bool readOnly)
{
    StockOptionBoxStates s;
    s.enabled.fill(!readOnly);
    // Clears a dependent box whose master is off, even when read-only. With batch off and shelf
    // life on, shelf life comes out unticked and disabled; with both on and readOnly set, it stays
    // ticked but disabled.
    const auto dependent = [&](int box, int master) {
        if (!ticked[size_t(master)])
            ticked[size_t(box)] = false;
        s.enabled[size_t(box)] = !readOnly && ticked[size_t(master)];
    };
    // Neither master depends on another box, so the order of these calls is free; in a chain the
    // upper pair would have to come first.
    dependent(BoxShelfLife, BoxBatch);
    dependent(BoxHighLow, BoxAlarm);
    s.ticked = ticked;
    return s;
}

// The text is held as UTF-8, so whoever shows what() must decode it as such.
StockOptionsLocked::StockOptionsLocked()
    : std::runtime_error(QStringLiteral("系统已经完成初始化操作,不允许修改帐套参数!").toStdString())
{
}

StockOptionsView StockOptionsStore::load()
{
    StockOptionsView v;
    RecordSet rs = conn_.query(QStringLiteral("SELECT ItemCode, ItemValue FROM Gy_AccInformation "
                                              "WHERE SystemCode = 'KF' ORDER BY ItemCode"));
    for (; !rs.eof(); rs.moveNext()) {
        const int box = boxOf(rs.trimmed(u"ItemCode"));
        if (box < 0)
            continue;
        v.present[size_t(box)] = true;
        v.ticked[size_t(box)] = storedTicked(rs.text(u"ItemValue"));
    }
    // Read without a lock, so this is only the state at loading; save asks again under its lock.
    v.readOnly = IsStockInitDone(conn_);
    return v;
}

// A lock lasts only as long as the surrounding transaction, so a caller passing true must have
// opened one.
QStringList StockOptionsStore::presentCodes(bool lock)
{
    // Locking every "KF" row also holds the initialisation flag, so an
    // initialisation completing elsewhere waits for this save or is seen by it.
    RecordSet rs = conn_.query(QStringLiteral("SELECT ItemCode FROM Gy_AccInformation WHERE SystemCode = 'KF' "
                                              "ORDER BY ItemCode") +
                               (lock ? conn_.dialect().forUpdate() : QString()));
    QStringList codes;
    for (; !rs.eof(); rs.moveNext()) {
        const QString code = rs.trimmed(u"ItemCode");
        if (boxOf(code) >= 0)
            codes << code;
    }
    return codes;
}

StockOptionsStore::SaveOutcome StockOptionsStore::save(const StockOptionFlags &ticked)
{
    // Applied again here so that a dependent option is never stored as on while its master is off,
    // whatever the caller passes.
    const StockOptionFlags values = applyStockOptionDependencies(ticked, false).ticked;
    SaveOutcome out;
    Transaction t(conn_);
    const QStringList present = presentCodes(true);
    // Asked after the locking read; asked earlier, an initialisation could complete between the
    // answer and the update. The throw leaves before anything is written.
    if (IsStockInitDone(conn_))
        throw StockOptionsLocked();

    QString cases;
    QVariantList args;
    // For KF_Area on and KF_Batch off this builds two WHEN pairs with the arguments KF_Area, 1,
    // KF_Batch, 0; the two codes then follow once more for the IN list, six arguments in all.
    for (const QString &code : present) {
        cases += QStringLiteral(" WHEN ? THEN ?");
        args << code << QString(values[size_t(boxOf(code))] ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Without any option row the CASE would have no branch, so the statement is skipped and every
    // box is reported as missing.
    if (!present.isEmpty()) {
        for (const QString &code : present)
            args << code;
        // The CASE has no ELSE and would set unmatched rows to NULL; the IN list keeps the other
        // KF rows out of the update.
        conn_.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = CASE ItemCode%1 END "
                                     "WHERE SystemCode = 'KF' AND ItemCode IN %2")
                          .arg(cases, Dialect::inList(int(present.size()))),
                      args);
    }
    t.commit();

    // A missing row is neither inserted nor treated as a failure, only reported.
    for (const StockOptionBox &box : stockOptionBoxes())
        if (!present.contains(box.itemCode))
            out.missingCodes << box.itemCode;
    return out;
}

QString StockOptionsStore::savedMessage(const SaveOutcome &outcome)
{
    QString text = QStringLiteral("参数信息保存完毕!");
    if (outcome.missingCodes.isEmpty())
        return text;
    QStringList captions;
    // The index is not tested for -1 because save takes the missing codes from the box table
    // itself; an outcome built otherwise must keep to those codes.
    for (const QString &code : outcome.missingCodes)
        captions << stockOptionBoxes()[size_t(boxOf(code))].caption;
    return text + QStringLiteral("\n帐套中缺少以下参数,未能保存:") + captions.join(QStringLiteral("、"));
}

QVector<CalendarPeriod> warehouseCalendar(Connection &conn, int year)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT Period, qsrq, zzrq, kfjzbz FROM gy_kjrlb WHERE KjYear = ? "
                                             "ORDER BY Period"),
                              {year});
    QVector<CalendarPeriod> out;
    // The values are matched to CalendarPeriod by position, so their order must follow its
    // members. A year without rows gives an empty list.
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.toInt(u"Period"), rs.date(u"qsrq"), rs.date(u"zzrq"), rs.toInt(u"kfjzbz") != 0});
    return out;
}

} // namespace ly
