-- One row per line of an audited delivery or return, dated by its delivery,
-- with its money with tax (ConMoney, standard currency; returns negative)
-- and what audited invoices that are not voided invoiced against that very
-- line (InvMoney: the links' money with tax, red invoices negative). An
-- invoice line drawn from two delivery lines counts its part on each; a
-- delivery line invoiced twice sums both. The goods-age analysis ages
-- ConMoney - InvMoney from AnalysisDate. Unaudited documents never count.
SELECT m.ConsignDate AS AnalysisDate, m.deptCode AS DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.cusCode AS CusCode, COALESCE(c.CusName, '') AS CusName,
       m.personCode AS PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       s.wareCode AS WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       c.AreaCode, COALESCE(a.AreaName, '') AS AreaName, m.SellTypeCode,
       s.capitalWhole AS ConMoney, COALESCE(i.InvMoney, 0) AS InvMoney
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN (SELECT l.ConsignBillMainID, l.ConsignBillSubID, SUM(l.CapMoney) AS InvMoney
           FROM Xs_Invoice_Consign l
           JOIN Xs_InvoiceBillMain v ON v.InvoiceBillMainID = l.InvoiceBillMainID
           WHERE v.Checker <> '' AND COALESCE(v.InvalideMaker, '') = ''
           GROUP BY l.ConsignBillMainID, l.ConsignBillSubID) i
       ON i.ConsignBillMainID = s.ConsignBillMainID AND i.ConsignBillSubID = s.ConsignBillSubID
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
WHERE m.Checker <> ''
