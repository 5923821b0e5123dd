-- Stock on hand, one row per stock row of Kf_NowQuan, with the names of its
-- warehouse, storage area and material and the row's three limits. The key
-- (WhCode, MArea, MNumber, BatchNum) identifies the stock row.
SELECT q.WhCode, w.WhName, q.MArea, COALESCE(a.MAreaName, '') AS MAreaName,
       q.MNumber, m.MName, m.model AS Model, m.primaryunitname AS PrimaryUnitName,
       m.invsortcode AS InvSortCode, q.BatchNum,
       q.EndQuan, q.HighQuan, q.LowQuan, q.SafeQuan
FROM Kf_NowQuan q
JOIN gy_warehouse w ON w.WhCode = q.WhCode
JOIN gy_material m ON m.MNumber = q.MNumber
LEFT JOIN KF_MArea a ON a.MArea = q.MArea
