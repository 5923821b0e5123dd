-- Dated facts of the market analysis, one row per line of an audited
-- delivery or return (delivered money without and with tax; returns are
-- stored negative and lower the sums) and per line of an audited invoice
-- that is not voided (invoiced money without and with tax; red invoices
-- negative). Amounts are in the standard currency; the figures of the other
-- side are 0. Unaudited documents never count.
SELECT m.ConsignDate AS AnalysisDate, m.deptCode AS DeptCode, m.cusCode AS CusCode,
       COALESCE(c.CusName, '') AS CusName, m.personCode AS PersonCode, s.wareCode AS WareCode,
       m.SellTypeCode, c.AreaCode, c.TradeCode,
       s.capitalMoney AS ConMoney, s.capitalWhole AS ConWholeMoney,
       0 AS InvMoney, 0 AS InvWholeMoney
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
WHERE m.Checker <> ''
UNION ALL
SELECT m.InvoiceDate, m.deptCode, m.cusCode, COALESCE(c.CusName, ''), m.personCode, s.wareCode,
       m.SellTypeCode, c.AreaCode, c.TradeCode,
       0, 0, s.capitalMoney, s.capitalWhole
FROM Xs_InvoiceBillSub s
JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
