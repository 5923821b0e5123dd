-- One row per line of an audited purchase invoice still open for settling by
-- hand: no settlement link names the invoice and it has no settlement date.
-- Quantity is in stock units (the purchase quantity times the material's
-- factor); MoneyBb is the line's cost, the amount settlement prices with.
SELECT m.InvoiceMainID, s.InvoiceSubID, m.InvoiceNum, m.InvoiceDate,
       m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       s.Mnumber AS MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortcode,
       s.Quantity * g.PurInvCon1 / NULLIF(g.PurInvCon2, 0) AS Quantity,
       s.Quantity AS PurQuantity, s.PriceBb, s.MoneyBb, s.TaxMoneyBb, s.TotalMoneyBb, s.IsCharge
FROM Cg_InvoiceSub s
JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID
LEFT JOIN gy_material g ON g.MNumber = s.Mnumber
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
WHERE TRIM(m.Checker) <> '' AND m.BanlanceDate IS NULL
  AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID)
