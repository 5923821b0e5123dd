-- One row per line of a warehouse document, the header columns repeated on
-- each line, with the names of the codes (empty when a code names nothing),
-- the warehouse's area management and price mode, and the material's name,
-- model, unit, class and batch and shelf-life flags. The documents without a
-- source (finished-goods receipts, other receipts and issues) each read their
-- own bill code of it, so their windows and lists see the same columns; the
-- line comes first so that a filter on the header and the material can use
-- the header's (BillCode, BillDate) index and reach the lines by their key.
SELECT m.InOutMainID, m.BillCode, m.BillNum, m.BillDate, m.kjYear, m.Period,
       COALESCE(m.OperType, '') AS OperType, COALESCE(m.OperbillNum, '') AS OperbillNum,
       m.InOutFlag, m.RedBlueFlag, m.ProduceDate,
       m.WhCode, COALESCE(w.WhName, '') AS WhName,
       m.InOutClassCode, COALESCE(ic.InOutClassName, '') AS InOutClassName,
       m.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       m.Remark, m.Maker, m.KFChecker, m.CheckFlag, m.ChalkitupMan, m.RowVer,
       COALESCE(w.pricemode, '') AS PriceMode, COALESCE(w.ishqgl, 0) AS ishqgl,
       s.InOutSubID, s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortCode,
       COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl,
       s.MArea, COALESCE(a.MAreaName, '') AS MAreaName, s.BatchNum, s.InvalidDate,
       s.FactReceiptQuan, s.FactIssueQuan, s.Price, s.EMoney, s.IssueMoney, COALESCE(s.PlanPrice, 0) AS PlanPrice,
       COALESCE(s.PlanMoney, 0) AS PlanMoney,
       s.AddupIssueQuan, s.pinpai, s.fengzhuang, s.baozhuang
FROM Gy_InoutSub s
JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_InOutClass ic ON ic.InOutClassCode = m.InOutClassCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_MArea a ON a.WhCode = m.WhCode AND a.MArea = s.MArea
