-- One row per line of a sales issue (bill code 1205), the header columns
-- repeated on each line, with the names of the codes (empty when a code names
-- nothing), the warehouse's area management and price mode, and the
-- material's name, model, unit, class and batch and shelf-life flags. The
-- issue window loads from it; its list and navigation filter on it.
SELECT m.InOutMainID, m.BillCode, m.BillNum, m.BillDate, m.kjYear, m.Period, COALESCE(m.OperType, '') AS OperType,
       m.RedBlueFlag, m.WhCode, COALESCE(w.WhName, '') AS WhName,
       m.CusCode, COALESCE(c.CusName, '') AS CusName,
       m.ConsignBillID, m.ConsignBillNum,
       m.InOutClassCode, COALESCE(ic.InOutClassName, '') AS InOutClassName,
       m.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.TransferWayCode, COALESCE(tw.TransferWayName, '') AS TransferWayName,
       m.TranCompanyCode, COALESCE(tc.TranCompanyName, '') AS TranCompanyName,
       m.BusNum, m.Remark, m.Maker, m.KFChecker, m.CheckFlag, m.ChalkitupMan, m.RowVer,
       COALESCE(w.pricemode, '') AS PriceMode, COALESCE(w.ishqgl, 0) AS ishqgl,
       s.InOutSubID, s.MNumber, g.MName, g.model AS Model, g.primaryunitname AS PrimaryUnitName,
       g.invsortcode AS InvSortCode, COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl,
       s.pinpai, s.fengzhuang, s.baozhuang,
       s.MArea, COALESCE(a.MAreaName, '') AS MAreaName, s.BatchNum, s.InvalidDate,
       s.QuanIssue, s.FactIssueQuan, s.Price, s.IssueMoney, COALESCE(s.PlanPrice, 0) AS PlanPrice,
       COALESCE(s.PlanMoney, 0) AS PlanMoney,
       s.ConsignBillSubID
FROM Gy_InoutSub s
JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.CusCode
LEFT JOIN Gy_InOutClass ic ON ic.InOutClassCode = m.InOutClassCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_TransferCompany tc ON tc.TranCompanyCode = m.TranCompanyCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_MArea a ON a.WhCode = m.WhCode AND a.MArea = s.MArea
WHERE m.BillCode = '1205'
