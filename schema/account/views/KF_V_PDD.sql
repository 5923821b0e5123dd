-- One row per line of a stocktake with its header repeated, the names of its
-- codes (empty when a code names nothing), the warehouse's price mode, area
-- management and freeze mark, the material's name, model, unit, batch flag
-- and stock class, and the expiry date of the line's batch: the earliest one
-- a receipt line of that warehouse, material and batch carries.
SELECT h.InventoryMainId, h.BillCode, h.BillNum, h.BillDate, h.kjyear, h.period,
       h.WhCode, COALESCE(w.WhName, '') AS WhName,
       h.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       h.InClass, COALESCE(ci.InOutClassName, '') AS InClassName,
       h.OutClass, COALESCE(co.InOutClassName, '') AS OutClassName,
       h.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       h.Remark, h.Maker, h.Checker, h.actstate, h.investate, h.ChalkitupMan, h.InMainId, h.OutMainId, h.RowVer,
       COALESCE(w.pricemode, '') AS PriceMode, COALESCE(w.ishqgl, 0) AS ishqgl, w.freezeflag AS FreezeFlag,
       s.InventorySubId, s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, COALESCE(g.ispcgl, 0) AS ispcgl,
       g.invsortcode AS InvSortCode,
       s.MArea, COALESCE(a.MAreaName, '') AS MAreaName, s.BatchNum, b.InvalidDate,
       s.AccQuan, s.QuanInve, s.Price, s.PlanPrice, s.PlanMoney, s.EMoney, s.Cause
FROM Kf_InventorySub s
JOIN Kf_InventoryMain h ON h.InventoryMainId = s.InventoryMainId
LEFT JOIN gy_warehouse w ON w.WhCode = h.WhCode
LEFT JOIN Gy_Department d ON d.DeptCode = h.DeptCode
LEFT JOIN Gy_InOutClass ci ON ci.InOutClassCode = h.InClass
LEFT JOIN Gy_InOutClass co ON co.InOutClassCode = h.OutClass
LEFT JOIN Gy_Person p ON p.PersonCode = h.PersonCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_MArea a ON a.WhCode = h.WhCode AND a.MArea = s.MArea
LEFT JOIN (SELECT m.WhCode, l.MNumber, l.BatchNum, MIN(l.InvalidDate) AS InvalidDate
           FROM Gy_InoutSub l
           JOIN Gy_InOutMain m ON m.InOutMainID = l.InOutMainID
           WHERE m.InOutFlag = 1 AND l.BatchNum <> '' AND l.InvalidDate IS NOT NULL
           GROUP BY m.WhCode, l.MNumber, l.BatchNum) b
       ON b.WhCode = h.WhCode AND b.MNumber = s.MNumber AND b.BatchNum = s.BatchNum AND s.BatchNum <> ''
