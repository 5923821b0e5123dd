-- One row per costing receipt ("1212") line with its header and the names of
-- its codes, for the costing receipt window and list.
SELECT m.InOutMainID AS InOutMainId, s.InOutSubID AS InOutSubId, m.InvoiceID, m.InvoiceNum,
       m.BanlanceId, m.BillNum, m.BillDate, m.kjYear AS KjYear, m.Period,
       m.WhCode, COALESCE(w.WhName, '') AS WhName,
       m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       m.InOutClassCode AS InoutClassCode, COALESCE(ic.InOutClassName, '') AS InoutClassName,
       m.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       m.Remark AS remark, m.Maker AS maker, m.KFChecker, m.ChalkitupMan,
       s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortCode,
       s.FactReceiptQuan, s.Price, s.EMoney, COALESCE(s.PlanPrice, 0) AS PlanPrice,
       COALESCE(s.PlanMoney, 0) AS PlanMoney
FROM Gy_InoutSub s
JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_InOutClass ic ON ic.InOutClassCode = m.InOutClassCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
WHERE m.BillCode = '1212'
