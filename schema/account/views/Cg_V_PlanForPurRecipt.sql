-- The lines of purchase plans as a receipt notice takes them over: material,
-- purchase unit and inspection flag, with the plan's supplier on every row.
SELECT m.PurPlanMainID, m.PurPlanNum, s.PurPlanSubID,
       m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       s.MNumber AS Mnumber, COALESCE(g.MName, '') AS Mname,
       COALESCE(g.model, '') AS model, COALESCE(g.purunitname, '') AS PurUnitName,
       g.ischeck AS IsCheck, g.ispcgl AS Ispcgl
FROM Cg_PurPlanSub s
JOIN Cg_PurPlanMain m ON m.PurPlanMainID = s.PurPlanMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
