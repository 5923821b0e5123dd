#pragma once
#include "support/DbTest.h"
#include "warehouse/settings/StorageAreaUse.h"

#include "core/BillOutcome.h"
#include "db/Connection.h"

// What the area window's delete does to a first-level area in its
// transaction: the area's row locked, then asked for in use, then deleted
// when it is not. True when it deleted the area.
inline bool deleteUnusedArea(ly::Connection &c, const QString &area)
{
    c.query(QStringLiteral("SELECT MArea FROM KF_MArea WHERE MArea = ?") + c.dialect().forUpdate(), {area});
    if (ly::storageAreaInUse(c, area))
        return false;
    c.execute(QStringLiteral("DELETE FROM KF_MArea WHERE MArea = ?"), {area});
    return true;
}

// A save into a storage area while another workstation deletes it, in both
// orders (PostgreSQL: SQLite's writing transactions take turns). `save(c,
// area)` saves a new document with a line in `area` on the connection `c`
// and gives what the store said.
//   The save first, into `heldArea`: it holds its transaction open (here,
//   inside one of the test's) once it has read its lines' areas; a delete
//   of the area waits for it and, once it commits, finds the area in use.
//   The delete first, of `deletedArea`: it has locked the area, found it
//   unused and deleted it, and holds that open; the save waits for it and,
//   once it commits, is refused. Gives what that save said.
template <class Save>
ly::BillOutcome saveAgainstAreaDelete(const ly::ConnectionParams &params, ly::Connection &observer, Save save,
                                      const QString &heldArea, const QString &deletedArea)
{
    ly::ConnectionParams patient = params;
    patient.lockTimeoutMs = 300000;
    {
        ly::Connection keeper;
        keeper.open(params);
        ly::Transaction held(keeper);
        const ly::BillOutcome saved = save(keeper, heldArea);
        EXPECT_TRUE(saved) << saved.message.toStdString();
        auto deleting = onWorkstation(patient, [heldArea](ly::Connection &c) {
            ly::Transaction t(c);
            const bool deleted = deleteUnusedArea(c, heldArea);
            t.commit();
            return deleted;
        });
        EXPECT_TRUE(waitForQueuedSessions(observer, 1)) << "the delete did not wait for the save";
        held.commit();
        EXPECT_FALSE(deleting.get()) << "an area the save wrote into was deleted";
    }
    ly::Connection keeper;
    keeper.open(params);
    ly::Transaction held(keeper);
    EXPECT_TRUE(deleteUnusedArea(keeper, deletedArea));
    auto saving = onWorkstation(patient, [save, deletedArea](ly::Connection &c) { return save(c, deletedArea); });
    EXPECT_TRUE(waitForQueuedSessions(observer, 1)) << "the save did not wait for the delete";
    held.commit();
    const ly::BillOutcome refused = saving.get();
    EXPECT_FALSE(refused) << "saved into an area deleted meanwhile";
    return refused;
}
