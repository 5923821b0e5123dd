/*
 * Seeds three road ladings through RoadLadingStore, so that their numbers and ids come about as
 * for any entered lading; each is saved first and, where flagged, audited through a second store
 * made for the auditor.
 */
#include "sales/deliveries/RoadLadingDemo.h"

#include "db/Connection.h"
#include "sales/deliveries/RoadLading.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("road lading demo", o); }

} // namespace

void addRoadLadingDemoData(Connection &conn, const QString &clerk, const QString &auditor, const QDate &today)
{
    // One lading of whatever origin ends the seeding, so a second run adds no duplicates.
    if (conn.scalar(QStringLiteral("SELECT 1 FROM Tr_roadlading")).isValid())
        return;
    RoadLadingStore store(conn, {clerk, 2});
    const struct {
        int sentDaysAgo, backDaysAgo; // -1: not back
        const char *supplier, *material, *quantity, *carrier, *truck, *driver, *remark;
        bool audited;
    } ladings[] = {
        {6, 4, "S001", "M0001", "2000", "01", "粤B12345", "王师傅", "深圳仓提货", true},
        {3, 2, "S002", "M0002", "5000", "02", "沪A67890", "李师傅", "", false},
        {1, -1, "S003", "M0003", "1500", "01", "粤B54321", "王师傅", "途中", false},
    };
    for (const auto &l : ladings) {
        RoadLadingDraft d;
        d.sendDate = today.addDays(-l.sentDaysAgo).toString(Qt::ISODate);
        // A -1 leaves the return date empty. With today the 10th, the first lading leaves on the
        // 4th and is back on the 6th.
        if (l.backDaysAgo >= 0)
            d.returnDate = today.addDays(-l.backDaysAgo).toString(Qt::ISODate);
        d.sourceCode = QString::fromLatin1(l.supplier);
        d.materialCode = QString::fromLatin1(l.material);
        d.quantity = QString::fromLatin1(l.quantity);
        d.carrierCode = QString::fromLatin1(l.carrier);
        d.truck = QString::fromUtf8(l.truck);
        d.driver = QString::fromUtf8(l.driver);
        d.remark = QString::fromUtf8(l.remark);
        require(store.save(d));
        // Has to follow save(), which put the new id into d.
        if (l.audited)
            require(RoadLadingStore(conn, {auditor, 2}).audit(d.id));
    }
}

} // namespace ly
