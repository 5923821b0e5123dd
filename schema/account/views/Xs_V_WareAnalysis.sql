-- What the goods-age analysis ages, dated by the delivery: one row for each
-- line of an audited delivery or return, with its money with tax (ConMoney,
-- standard currency; returns negative) and what the audited invoices that
-- are not voided invoiced against that very line (InvMoney: the links' money
-- with tax, red invoices negative; 0 when none). An invoice line drawn from
-- two delivery lines counts its part on each; a delivery line invoiced twice
-- sums both links. ConMoney - InvMoney is what is left to invoice. Unaudited
-- documents never count.
-- Each line reads its own links through the links' index: one pass over the
-- lines, and a condition on the deliveries (a customer, a material) reaches
-- only their links, never every link ever made.
-- The links are summed exactly (SQLite adds binary floating point): as whole
-- ten-thousandths, added as integers; a figure whose units an integer cannot
-- hold fails with SQLite's "integer overflow" (abs of the smallest integer)
-- rather than be cut.
SELECT m.ConsignDate AS AnalysisDate, m.deptCode AS DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.cusCode AS CusCode, COALESCE(c.CusName, '') AS CusName,
       m.personCode AS PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       s.wareCode AS WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       c.AreaCode, COALESCE(a.AreaName, '') AS AreaName, m.SellTypeCode,
       s.capitalWhole AS ConMoney,
       COALESCE((SELECT SUM(CASE WHEN abs(l.CapMoney) * 10000 >= 9223372036854775808.0
                                 THEN abs(-9223372036854775807 - 1)
                                 ELSE CAST(ROUND(l.CapMoney * 10000) AS INTEGER) END) / 10000.0
                 FROM Xs_Invoice_Consign l
                 JOIN Xs_InvoiceBillMain v ON v.InvoiceBillMainID = l.InvoiceBillMainID
                 WHERE l.ConsignBillMainID = s.ConsignBillMainID AND l.ConsignBillSubID = s.ConsignBillSubID
                   AND v.Checker <> '' AND v.InvalideMaker = ''), 0) AS InvMoney
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
WHERE m.Checker <> ''
