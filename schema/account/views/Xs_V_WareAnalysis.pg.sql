-- What the goods-age analysis ages, dated by the delivery: for each line of
-- an audited delivery or return its money with tax (ConMoney, standard
-- currency; returns negative) and, in rows of their own, what each audited
-- invoice that is not voided invoiced against that very line (InvMoney: the
-- link's money with tax, red invoices negative). An invoice line drawn from
-- two delivery lines counts its part on each; a delivery line invoiced twice
-- has both rows. Summed, ConMoney - InvMoney is what is left to invoice. The
-- links come in rows of their own rather than summed per line beforehand, so
-- that a condition on the deliveries reaches only their links, through the
-- links' index, instead of every link ever made. Unaudited documents never
-- count.
-- On PostgreSQL the zeros are typed as the money they stand beside: a branch
-- that must be cast keeps the union from being planned as one parallel
-- scan, and the sums from being taken in the workers. The codes are the
-- master rows' own (the same codes, as every document code references its
-- master row): grouped by them and their names, the analysis's groups are
-- counted from the master tables, a few thousand, rather than guessed from
-- the lines, and the engine sums them in memory instead of sorting every
-- line.
SELECT f.AnalysisDate, d.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       c.CusCode, COALESCE(c.CusName, '') AS CusName,
       p.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       g.MNumber AS WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       c.AreaCode, COALESCE(a.AreaName, '') AS AreaName, f.SellTypeCode,
       f.ConMoney, f.InvMoney
FROM (
    SELECT m.ConsignDate AS AnalysisDate, m.deptCode AS DeptCode, m.cusCode AS CusCode,
           m.personCode AS PersonCode, s.wareCode AS WareCode, m.SellTypeCode AS SellTypeCode,
           s.capitalWhole AS ConMoney, CAST(0 AS numeric) AS InvMoney
    FROM Xs_ConsignBillSub s
    JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
    WHERE m.Checker <> ''
    UNION ALL
    SELECT m.ConsignDate, m.deptCode, m.cusCode, m.personCode, s.wareCode, m.SellTypeCode,
           CAST(0 AS numeric), l.CapMoney
    FROM Xs_ConsignBillSub s
    JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
    JOIN Xs_Invoice_Consign l ON l.ConsignBillMainID = s.ConsignBillMainID AND l.ConsignBillSubID = s.ConsignBillSubID
    JOIN Xs_InvoiceBillMain v ON v.InvoiceBillMainID = l.InvoiceBillMainID
    WHERE m.Checker <> '' AND v.Checker <> '' AND v.InvalideMaker = ''
) f
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
LEFT JOIN Gy_Customer c ON c.CusCode = f.CusCode
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = f.PersonCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
