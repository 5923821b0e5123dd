-- One row per line of the warehouse documents the stock books count: the
-- receipts '1201'-'1203' and issues '1204'-'1206', which move stock, and the
-- costed material receipts '1212', which only the material side counts
-- (the opening purchase receipts '1211' count nowhere). This is the one place
-- in SQL that names the bill codes; every stock view reads it. Documents
-- count whether audited or not, as stock does. A line's quantity in the
-- other direction reads 0, so that sums are never null; MArea reads '' for
-- none, as the ledgers key it (BatchNum is NULL for none, and stays the
-- column so that it compares as a code); names are null where the header
-- names nothing (or a row that is gone), so that "has a customer" is a test
-- on the code.
SELECT m.InOutMainID, m.BillCode, m.BillNum, m.BillDate, m.kjYear AS KjYear, m.Period,
       COALESCE(m.OperType, '') AS OperType, COALESCE(m.OperbillNum, '') AS OperbillNum,
       CASE WHEN m.BillCode IN ('1201', '1202', '1203', '1212') THEN 1 ELSE 0 END AS InOutFlag,
       CASE WHEN m.BillCode IN ('1212') THEN 0 ELSE 1 END AS MovesStock,
       CASE WHEN m.BillCode IN ('1201', '1202', '1203') THEN 0 ELSE 1 END AS MateSide,
       m.RedBlueFlag, m.WhCode, w.WhName,
       m.InOutClassCode, ic.InOutClassName, ic.inoutflag AS ClassFlag,
       m.DeptCode, d.DeptName, m.PersonCode, p.PersonName,
       m.CusCode, c.CusName, m.SupplierCode, su.SupplierName,
       m.Maker, m.KFChecker, m.CheckFlag, m.ChalkitupMan,
       s.InOutSubID, s.MNumber, g.MName, g.model AS Model, g.primaryunitname AS PrimaryUnitName,
       g.invsortcode AS InvSortCode,
       COALESCE(s.MArea, '') AS MArea, a.MAreaName, s.BatchNum,
       s.ProjectCode, pj.ProjectName, s.CostObjectCode, co.CostObjectName,
       CASE WHEN m.BillCode IN ('1201', '1202', '1203', '1212') THEN s.FactReceiptQuan ELSE 0 END AS FactReceiptQuan,
       CASE WHEN m.BillCode IN ('1201', '1202', '1203', '1212') THEN 0 ELSE s.FactIssueQuan END AS FactIssueQuan,
       s.Price, s.EMoney, s.IssueMoney, COALESCE(s.PlanPrice, 0) AS PlanPrice,
       COALESCE(s.PlanMoney, 0) AS PlanMoney
FROM Gy_InoutSub s
JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_InOutClass ic ON ic.InOutClassCode = m.InOutClassCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.CusCode
LEFT JOIN Gy_Supplier su ON su.SupplierCode = m.SupplierCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_MArea a ON a.WhCode = m.WhCode AND a.MArea = s.MArea
LEFT JOIN KF_Project pj ON pj.ProjectCode = s.ProjectCode
LEFT JOIN KF_CostObject co ON co.CostObjectCode = s.CostObjectCode
WHERE m.BillCode IN ('1201', '1202', '1203', '1204', '1205', '1206', '1212')
