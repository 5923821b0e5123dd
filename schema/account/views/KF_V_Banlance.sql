-- One row per settlement bill line with its header and the names of its
-- codes, for the settlement bill window and list. A bill without lines (none
-- is written so) would not show.
SELECT m.BalanceMainId, s.BalanceSubId, m.BillNum, m.BillCode, m.BillDate, m.OperType,
       m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       m.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       m.Maker, m.Checker, m.KjYear, m.Period, m.BanlType,
       s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortcode,
       s.Quan, s.Price, s.EMoney, s.TaxMoney, s.TotalMoney
FROM Kf_BalanceSub s
JOIN Kf_BalanceMain m ON m.BalanceMainId = s.BalanceMainId
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
