-- Stock on hand, one row per stock row of Kf_NowQuan, with the names of its
-- warehouse, storage area and material and the row's three limits. The key
-- (WhCode, MArea, MNumber, BatchNum) identifies the stock row; '' stands
-- for no area and no batch. The material's planned price and batch flag are
-- there for the stocktake's book stock, which reads its lines from here.
SELECT q.WhCode, w.WhName, q.MArea, COALESCE(a.MAreaName, '') AS MAreaName,
       q.MNumber, m.MName, m.model AS Model, m.primaryunitname AS PrimaryUnitName,
       m.invsortcode AS InvSortCode, q.BatchNum,
       q.EndQuan, q.HighQuan, q.LowQuan, q.SafeQuan,
       m.planprice AS PlanPrice, COALESCE(m.ispcgl, 0) AS ispcgl,
       m.baozhuang, m.fengzhuang, m.consultprice, m.consultcost, m.lowprice
FROM Kf_NowQuan q
JOIN gy_warehouse w ON w.WhCode = q.WhCode
JOIN gy_material m ON m.MNumber = q.MNumber
LEFT JOIN KF_MArea a ON a.MArea = q.MArea
