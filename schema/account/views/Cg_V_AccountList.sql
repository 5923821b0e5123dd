-- The goods-in-transit snapshots with the names of their supplier and
-- material, as the in-transit balance shows them; a code that names nothing
-- still lists its snapshot with empty names.
SELECT a.Kjyear, a.Period, a.SupplierCode,
       COALESCE(sp.SupplierName, '') AS SupplierName,
       a.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.purunitname, '') AS PurUnitName,
       a.StartWayQuan, a.StartWayMoney
FROM Cg_Account a
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = a.SupplierCode
LEFT JOIN gy_material g ON g.MNumber = a.MNumber
