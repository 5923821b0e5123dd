-- Dated facts of the sales-structure and growth analyses, with the names of
-- every grouping item. Three kinds of rows, the figures of the others 0:
--   * a line of an audited delivery or return: ConMoney (without tax),
--     TConMoney (with tax), ConDiscount and TConDiscount (its discount);
--     returns are stored negative and lower the sums;
--   * a line of an audited invoice that is not voided: InvWholeMoney (with
--     tax), InvDiscount, InvMoney (without tax), InvTax; red invoices are
--     negative;
--   * a link of such an invoice line to the delivery line it invoices: Cost,
--     the link's own quantity times that delivery line's ConsultCost. An
--     invoice line drawn from two delivery lines costs each part at its own
--     line's cost, and its money is counted once, from the line itself; a
--     line typed without a delivery has no cost.
-- Amounts are in the standard currency. Unaudited documents never count.
SELECT m.ConsignDate AS AnalysisDate, m.deptCode AS DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.cusCode AS CusCode, COALESCE(c.CusName, '') AS CusName,
       m.personCode AS PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       s.wareCode AS WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       c.AreaCode, COALESCE(a.AreaName, '') AS AreaName, c.TradeCode, COALESCE(t.TradeName, '') AS TradeName,
       m.SellTypeCode,
       s.capitalMoney AS ConMoney, s.capitalDiscount AS ConDiscount,
       s.capitalWhole AS TConMoney, s.capitalDiscount AS TConDiscount,
       0 AS InvWholeMoney, 0 AS InvDiscount, 0 AS InvMoney, 0 AS InvTax, 0 AS Cost
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode
WHERE m.Checker <> ''
UNION ALL
SELECT m.InvoiceDate, m.deptCode, COALESCE(d.DeptName, ''), m.cusCode, COALESCE(c.CusName, ''),
       m.personCode, COALESCE(p.PersonName, ''), s.wareCode, COALESCE(g.MName, ''), COALESCE(g.model, ''),
       COALESCE(g.saleunitname, ''), c.AreaCode, COALESCE(a.AreaName, ''), c.TradeCode, COALESCE(t.TradeName, ''),
       m.SellTypeCode,
       0, 0, 0, 0, s.capitalWhole, s.capitalDiscount, s.capitalMoney, s.capitalTax, 0
FROM Xs_InvoiceBillSub s
JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode
WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
UNION ALL
SELECT m.InvoiceDate, m.deptCode, COALESCE(d.DeptName, ''), m.cusCode, COALESCE(c.CusName, ''),
       m.personCode, COALESCE(p.PersonName, ''), l.warecode, COALESCE(g.MName, ''), COALESCE(g.model, ''),
       COALESCE(g.saleunitname, ''), c.AreaCode, COALESCE(a.AreaName, ''), c.TradeCode, COALESCE(t.TradeName, ''),
       m.SellTypeCode,
       0, 0, 0, 0, 0, 0, 0, 0, l.Quantity * COALESCE(k.consultcost, 0)
FROM Xs_Invoice_Consign l
JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = l.InvoiceBillMainID
JOIN Xs_ConsignBillSub k ON k.ConsignBillMainID = l.ConsignBillMainID AND k.ConsignBillSubID = l.ConsignBillSubID
LEFT JOIN gy_material g ON g.MNumber = l.warecode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode
WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
