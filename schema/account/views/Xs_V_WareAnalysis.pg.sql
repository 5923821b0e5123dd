-- What the goods-age analysis ages, dated by the delivery: one row for each
-- line of an audited delivery or return, with its money with tax (ConMoney,
-- standard currency; returns negative) and what the audited invoices that
-- are not voided invoiced against that very line (InvMoney: the links' money
-- with tax, red invoices negative; 0 when none). An invoice line drawn from
-- two delivery lines counts its part on each; a delivery line invoiced twice
-- sums both links. ConMoney - InvMoney is what is left to invoice. Unaudited
-- documents never count.
-- PostgreSQL would run a sum of each line's links as one probe per line:
-- here the links are summed per delivery line in one pass and joined by
-- hash. The codes are the master rows' own (the same codes, as every
-- document code references its master row): grouped by them and their
-- names, the analysis's groups are counted from the master tables, a few
-- thousand, rather than guessed from the lines, and the engine sums them in
-- memory instead of sorting every line.
SELECT m.ConsignDate AS AnalysisDate, d.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       c.CusCode, COALESCE(c.CusName, '') AS CusName,
       p.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       g.MNumber AS WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       c.AreaCode, COALESCE(a.AreaName, '') AS AreaName, m.SellTypeCode,
       s.capitalWhole AS ConMoney, COALESCE(i.InvMoney, 0) AS InvMoney
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN (
    SELECT l.ConsignBillMainID, l.ConsignBillSubID, SUM(l.CapMoney) AS InvMoney
    FROM Xs_Invoice_Consign l
    JOIN Xs_InvoiceBillMain v ON v.InvoiceBillMainID = l.InvoiceBillMainID
    WHERE v.Checker <> '' AND v.InvalideMaker = ''
    GROUP BY l.ConsignBillMainID, l.ConsignBillSubID
) i ON i.ConsignBillMainID = s.ConsignBillMainID AND i.ConsignBillSubID = s.ConsignBillSubID
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
WHERE m.Checker <> ''
