-- Dated facts of the goods-flow analysis, one row per line of an audited
-- delivery or return (delivered quantity and money without tax; returns are
-- stored negative) and per line of an audited invoice that is not voided
-- (invoiced quantity and money without tax; red invoices negative), with the
-- customer's area and trade and their names. Money is in the standard
-- currency; the figures of the other side are 0. Unaudited documents never
-- count.
SELECT m.ConsignDate AS AnalysisDate, m.deptCode AS DeptCode, m.cusCode AS CusCode,
       COALESCE(c.CusName, '') AS CusName, m.personCode AS PersonCode, s.wareCode AS WareCode,
       m.SellTypeCode, c.AreaCode, COALESCE(a.AreaName, '') AS AreaName,
       c.TradeCode, COALESCE(t.TradeName, '') AS TradeName,
       s.quantity AS ConQuantity, s.capitalMoney AS ConMoney, 0 AS InvQuantity, 0 AS InvMoney
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode
WHERE m.Checker <> ''
UNION ALL
SELECT m.InvoiceDate, m.deptCode, m.cusCode, COALESCE(c.CusName, ''), m.personCode, s.wareCode,
       m.SellTypeCode, c.AreaCode, COALESCE(a.AreaName, ''), c.TradeCode, COALESCE(t.TradeName, ''),
       0, 0, s.quantity, s.capitalMoney
FROM Xs_InvoiceBillSub s
JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode
WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
