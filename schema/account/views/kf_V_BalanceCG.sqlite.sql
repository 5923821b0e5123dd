-- One row per line of an audited purchase invoice that nothing has settled
-- yet (no settlement link, no settlement date), offered to automatic
-- settlement, which matches each line by supplier, material and quantity in
-- stock units. The program builds that key itself in exact decimals from
-- Quantity and the material's factor; CgBalanceCode shows the same key as
-- text. LineCount is the invoice's number of lines: an invoice is settled
-- only when every one of them is matched, and a line whose material is gone
-- has no row here.
SELECT m.InvoiceMainID, s.InvoiceSubID, m.InvoiceNum, m.InvoiceDate,
       m.SupplierCode, m.DeptCode, m.PersonCode, s.Mnumber AS MNumber,
       g.invsortcode AS InvSortcode, s.Quantity, g.PurInvCon1, g.PurInvCon2,
       s.IsCharge, s.MoneyBb, s.TaxMoneyBb, s.TotalMoneyBb,
       (SELECT COUNT(*) FROM Cg_InvoiceSub c WHERE c.InvoiceMainID = m.InvoiceMainID) AS LineCount,
       TRIM(COALESCE(m.SupplierCode, '')) || '#' || TRIM(s.Mnumber) || '$' || printf('%.6f', s.Quantity * g.PurInvCon1 / NULLIF(g.PurInvCon2, 0)) AS CgBalanceCode
FROM Cg_InvoiceSub s
JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID
JOIN gy_material g ON g.MNumber = s.Mnumber
WHERE TRIM(m.Checker) <> '' AND m.BanlanceDate IS NULL
  AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID)
