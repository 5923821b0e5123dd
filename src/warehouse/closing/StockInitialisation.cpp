/*
 * Carries out the completion as a fixed chain of steps and turns the result into a message for the
 * operator. complete() owns the transaction, while completeWithin() leaves commit and rollback to
 * its caller and lets exceptions through. lockFlag() leaves the stored text in storedFlag_, and
 * setFlag() moves the flag only if that text is still there.
 */
#include "warehouse/closing/StockInitialisation.h"

#include "core/DocumentFailure.h"
#include "db/Connection.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/closing/OpeningProcedures.h"

namespace ly {

using Refused = OpeningRefusal;

BillOutcome StockInitialisation::complete()
{
    try {
        Transaction t(conn_);
        completeWithin();
        t.commit();
    } catch (const Refused &e) {
        // A refusal already carries the operator's text, so it is passed on as it stands; other
        // exceptions get the general failure text to go with them.
        return BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kInitialisationFailedMessage));
    }
    return BillOutcome::done(kInitialisationSucceededMessage);
}

void StockInitialisation::completeWithin()
{
    // The flag's lock comes first because a warehouse's opening close queues on the same row.
    // setFlag() has to precede takeOpeningStockIn(), since KF_SP_StartIntoQuan refuses while the
    // flag is unset.
    lockFlag();
    lockClosedWarehouses();
    setFlag();
    reopenWarehouses();
    takeOpeningStockIn();
    startLedgers();
}

void StockInitialisation::lockFlag()
{
    const InitialisationFlag f = lockInitialisationFlag(conn_);
    if (f.done)
        throw Refused(kInitialisationDoneMessage);
    storedFlag_ = f.stored;
}

void StockInitialisation::lockClosedWarehouses()
{
    // Every warehouse in code order, as the opening close takes them: none
    // can be reopened until this transaction ends. No warehouse at all
    // leaves nothing open.
    const RecordSet rs = conn_.query(QStringLiteral("SELECT WhCode, EndDealFlagWh FROM gy_warehouse ORDER BY WhCode") +
                                     conn_.dialect().forUpdate());
    // A NULL mark counts as not closed, the same as 0.
    for (int r = 0; r < rs.recordCount(); ++r)
        if (rs.isNull(r, 1) || rs.toInt64(r, 1) == 0)
            throw Refused(kOpeningNotClosedMessage);
}

void StockInitialisation::setFlag()
{
    if (conn_.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                     "AND ItemCode = 'KFInit' AND ItemValue = ?"),
                      {storedFlag_}) != 1)
        throw Refused(kInitialisationDoneMessage);
}

void StockInitialisation::reopenWarehouses()
{
    conn_.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0 WHERE COALESCE(EndDealFlagWh, 0) <> 0"));
}

void StockInitialisation::takeOpeningStockIn()
{
    conn_.callProc(QStringLiteral("KF_SP_StartIntoQuan"));
}

void StockInitialisation::startLedgers()
{
    // The account set's first stock period starts from the opening stock;
    // a calendar without one has no period to start.
    const RecordSet rs = conn_.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE BeginFlag = 1 "
                                                    "ORDER BY KjYear, Period") +
                                     Dialect::limit(1));
    // Without a row, the completion still succeeds and writes no ledger start rows.
    if (!rs.eof())
        writeOpeningLedger(conn_, {rs.toInt(u"KjYear"), rs.toInt(u"Period")});
}

} // namespace ly
