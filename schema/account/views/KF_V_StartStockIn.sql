-- One row per line of an opening purchase receipt (bill code 1211): goods
-- received before the account set started and not yet invoiced. The header
-- columns repeat on each line with the names of their codes (empty when a
-- code names nothing), the warehouse's area management and price mode, and
-- the material's name, model, unit, class and batch and shelf-life flags.
-- Every join but the header's is a left join, so that no line drops out when
-- a code it names is gone, and a receipt without lines still shows its
-- header. The receipt window loads from it; its list and the window's
-- navigation filter on it.
SELECT m.InOutMainID, m.BillCode, m.BillNum, m.BillDate, m.kjYear, m.Period, COALESCE(m.OperType, '') AS OperType,
       m.RedBlueFlag, m.ReceiptID, m.ReceiptNum,
       m.WhCode, COALESCE(w.WhName, '') AS WhName,
       m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       m.InOutClassCode, COALESCE(ic.InOutClassName, '') AS InOutClassName,
       m.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       m.TransferWayCode, COALESCE(tw.TransferWayName, '') AS TransferWayName,
       m.TranCompanyCode, COALESCE(tc.TranCompanyName, '') AS TranCompanyName,
       m.Remark, m.Maker, m.KFChecker, m.CheckFlag, m.ChalkitupMan, m.RowVer,
       COALESCE(w.pricemode, '') AS PriceMode, COALESCE(w.ishqgl, 0) AS ishqgl,
       s.InOutSubID, s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortCode,
       COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl,
       s.MArea, COALESCE(a.MAreaName, '') AS MAreaName, s.BatchNum, s.InvalidDate,
       s.QuanReceipt, s.FactReceiptQuan, s.Price, s.EMoney, COALESCE(s.PlanPrice, 0) AS PlanPrice,
       COALESCE(s.PlanMoney, 0) AS PlanMoney,
       s.pinpai, s.fengzhuang, s.baozhuang, s.BalanceDate, s.ReceiptSubID
FROM Gy_InOutMain m
LEFT JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_InOutClass ic ON ic.InOutClassCode = m.InOutClassCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_TransferCompany tc ON tc.TranCompanyCode = m.TranCompanyCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_MArea a ON a.WhCode = m.WhCode AND a.MArea = s.MArea
WHERE m.BillCode = '1211'
