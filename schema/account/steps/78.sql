-- The quantity on order is what the audited purchase orders still await:
-- each order line what its audit put on order (OnOrderQuan) for the part of
-- its quantity that the audited notices copied from it have not brought,
-- returns counted back, never below nothing nor above what it put on order.
-- Notices audited before took what they brought at the factor of their day,
-- beyond what their order lines awaited and on lines typed by hand too, so
-- the figure is put right once from the stored rows (times 1.0: SQLite
-- divides whole numbers as whole numbers).
UPDATE gy_material SET speakquan = 0 WHERE speakquan <> 0;
UPDATE gy_material SET speakquan = a.q FROM (
    SELECT o.MNumber AS m, ROUND(SUM(CASE WHEN o.Quantity > 0 THEN ROUND(o.OnOrderQuan * 1.0 * (CASE
            WHEN COALESCE(n.q, 0) >= o.Quantity THEN 0
            WHEN COALESCE(n.q, 0) <= 0 THEN o.Quantity
            ELSE o.Quantity - n.q END) / o.Quantity, 6) ELSE o.OnOrderQuan END), 6) AS q
    FROM Cg_OrderFormSub o JOIN Cg_OrderFormMain h ON h.OrderFormMainID = o.OrderFormMainID
    LEFT JOIN (SELECT r.OrderFormMainID AS oid, s.OrderFormSubID AS sid, SUM(s.Quantity) AS q
               FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain r ON r.PurReciptMainID = s.PurReciptMainID
               WHERE r.Checker <> '' AND r.OrderFormMainID IS NOT NULL AND s.OrderFormSubID IS NOT NULL
               GROUP BY r.OrderFormMainID, s.OrderFormSubID) n
        ON n.oid = o.OrderFormMainID AND n.sid = o.OrderFormSubID
    WHERE h.Checker <> ''
    GROUP BY o.MNumber) a
WHERE gy_material.MNumber = a.m;
