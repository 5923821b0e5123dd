-- One row per transfer line with its header repeated and the names of its
-- codes (empty when a code names nothing), both warehouses' area management
-- and the receiving warehouse's price mode, for the transfer window, its
-- list and its navigation.
SELECT m.MoveMainID, m.BillCode, m.BillNum, m.BillDate, m.kjyear, m.period,
       m.DeptCode1, COALESCE(d1.DeptName, '') AS DeptName1,
       m.DeptCode2, COALESCE(d2.DeptName, '') AS DeptName2,
       m.WhCode1, COALESCE(w1.WhName, '') AS WhName1, COALESCE(w1.ishqgl, 0) AS ishqgl1,
       m.WhCode2, COALESCE(w2.WhName, '') AS WhName2, COALESCE(w2.ishqgl, 0) AS ishqgl2,
       COALESCE(w2.pricemode, '') AS PriceMode2,
       m.Outclass AS OutClass, COALESCE(oc.InOutClassName, '') AS OutClassName,
       m.Inclass AS InClass, COALESCE(ic.InOutClassName, '') AS InClassName,
       m.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       m.Remark, m.Maker, m.Checker, m.ChalkitupMan, m.InMainId, m.OutMainId, m.RowVer,
       s.MoveSubID, s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortCode,
       COALESCE(g.ispcgl, 0) AS ispcgl, COALESCE(g.isbzqgl, 0) AS isbzqgl,
       s.MArea1, a1.MAreaName AS MAreaName1, s.MArea2, a2.MAreaName AS MAreaName2,
       s.BatchNum, s.Quan, s.PlanPrice, s.Price, s.PlanMoney, s.EMoney, s.InvalidDate,
       s.InOutSubId1, s.InOutSubId2
FROM KF_MoveSub s
JOIN KF_MoveMain m ON m.MoveMainID = s.MoveMainID
LEFT JOIN gy_warehouse w1 ON w1.WhCode = m.WhCode1
LEFT JOIN gy_warehouse w2 ON w2.WhCode = m.WhCode2
LEFT JOIN Gy_Department d1 ON d1.DeptCode = m.DeptCode1
LEFT JOIN Gy_Department d2 ON d2.DeptCode = m.DeptCode2
LEFT JOIN Gy_InOutClass oc ON oc.InOutClassCode = m.Outclass
LEFT JOIN Gy_InOutClass ic ON ic.InOutClassCode = m.Inclass
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_MArea a1 ON a1.WhCode = m.WhCode1 AND a1.MArea = s.MArea1
LEFT JOIN KF_MArea a2 ON a2.WhCode = m.WhCode2 AND a2.MArea = s.MArea2
