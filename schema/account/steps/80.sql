-- A notice line typed by hand arrives on the order's first line of its
-- material, and from now on its audit takes from what that line still
-- awaits as a copied line's does. Notices audited before took nothing for
-- such lines, so the quantity on order is put right once from the stored
-- rows: what the audited orders still await of each material, every
-- audited notice line of an order counted on the line it posts to (times
-- 1.0: SQLite divides whole numbers as whole numbers).
-- Only the materials whose figure changes are written (the upgrade counts
-- the rows its steps correct): those the audited orders await a figure of
-- that differs, then those no audited order awaits that hold one.
UPDATE gy_material SET speakquan = a.q FROM (
    SELECT o.MNumber AS m, ROUND(SUM(CASE WHEN o.Quantity > 0 THEN ROUND(o.OnOrderQuan * 1.0 * (CASE
            WHEN COALESCE(n.q, 0) >= o.Quantity THEN 0
            WHEN COALESCE(n.q, 0) <= 0 THEN o.Quantity
            ELSE o.Quantity - n.q END) / o.Quantity, 6) ELSE o.OnOrderQuan END), 6) AS q
    FROM Cg_OrderFormSub o JOIN Cg_OrderFormMain h ON h.OrderFormMainID = o.OrderFormMainID
    LEFT JOIN (SELECT b.oid, b.sid, SUM(b.q) AS q
               FROM (SELECT r.OrderFormMainID AS oid, COALESCE(s.OrderFormSubID,
                            (SELECT MIN(f.OrderFormSubID) FROM Cg_OrderFormSub f
                             WHERE f.OrderFormMainID = r.OrderFormMainID AND f.MNumber = s.MNumber)) AS sid,
                            s.Quantity AS q
                     FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain r ON r.PurReciptMainID = s.PurReciptMainID
                     WHERE r.Checker <> '' AND r.OrderFormMainID IS NOT NULL) b
               WHERE b.sid IS NOT NULL
               GROUP BY b.oid, b.sid) n
        ON n.oid = o.OrderFormMainID AND n.sid = o.OrderFormSubID
    WHERE h.Checker <> ''
    GROUP BY o.MNumber) a
WHERE gy_material.MNumber = a.m AND ROUND(gy_material.speakquan, 6) <> a.q;
UPDATE gy_material SET speakquan = 0
WHERE speakquan <> 0
  AND NOT EXISTS (SELECT 1 FROM Cg_OrderFormSub o JOIN Cg_OrderFormMain h ON h.OrderFormMainID = o.OrderFormMainID
                  WHERE h.Checker <> '' AND o.MNumber = gy_material.MNumber);
