-- One row per line of an audited purchase receipt ("1201") or opening
-- purchase receipt ("1211") still open for settlement: no settlement date on
-- the line and no settlement link naming it. Quantities are in stock units.
SELECT m.InOutMainID AS InOutMainId, s.InOutSubID AS InOutSubId, m.BillCode, m.BillNum, m.BillDate,
       m.WhCode, COALESCE(w.WhName, '') AS WhName,
       m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortcode,
       s.FactReceiptQuan, s.Price, s.EMoney
FROM Gy_InoutSub s
JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
WHERE m.BillCode IN ('1201', '1211') AND TRIM(m.KFChecker) <> '' AND s.BalanceDate IS NULL
  AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r
                  WHERE r.InOutMainId = s.InOutMainID AND r.InOutSubId = s.InOutSubID)
