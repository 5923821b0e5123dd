-- The per-period facts of the sales general ledger: one row per line of an
-- audited document with its accounting year and period, each branch filling
-- its own figures and zeros in the others. Deliveries and returns
-- (ConCount, ConWholeMoneyCap with tax; a return negative as stored) with
-- what the customer signed for (RecCount, RecWholeMoneyCap), sales issues
-- (OutCount in sales units, OutWholeMoneyCap; a red issue negative), invoices of the
-- four kinds (InvCount, InvWholeMoneyCap with tax; red ones negative, voided
-- ones left out) and write-offs of delivery lines (RetWholeMoneyCap). Every
-- amount is in the standard currency. Only audited documents count
-- (write-offs are made done). The ledger sums these rows once, by CASE on
-- Period, into the periods before its range, the range and the year to the
-- range's end, so that opening plus the range is the closing figure.
-- What was signed for and issued is valued as its share of the delivery
-- line's own amount with tax (the amount times the share of its quantity,
-- kept to 8 decimals), never at the rounded unit price: a line signed for or
-- issued in full shows the amount delivered, and parts add up to it.
SELECT f.KjYear, f.Period, f.DeptCode, f.CusCode, f.PersonCode, f.WareCode,
       COALESCE(d.DeptName, '') AS DeptName, COALESCE(c.CusName, '') AS CusName,
       COALESCE(p.PersonName, '') AS PersonName,
       COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       f.ConCount, f.ConWholeMoneyCap, f.OutCount, f.OutWholeMoneyCap,
       f.RecCount, f.RecWholeMoneyCap, f.InvCount, f.InvWholeMoneyCap, f.RetWholeMoneyCap
FROM (
    SELECT m.kjyear AS KjYear, m.period AS Period, m.deptCode AS DeptCode, m.cusCode AS CusCode,
           m.personCode AS PersonCode, s.wareCode AS WareCode,
           COALESCE(s.quantity, 0) AS ConCount, COALESCE(s.capitalWhole, 0) AS ConWholeMoneyCap,
           0 AS OutCount, 0 AS OutWholeMoneyCap,
           COALESCE(s.Recquantity, 0) AS RecCount,
           COALESCE(ROUND(s.capitalWhole * 1.0 * s.Recquantity / NULLIF(s.quantity, 0), 8), 0) AS RecWholeMoneyCap,
           0 AS InvCount, 0 AS InvWholeMoneyCap, 0 AS RetWholeMoneyCap
    FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
    WHERE m.Checker <> ''
    UNION ALL
    SELECT m.kjYear, m.Period, dm.deptCode, dm.cusCode, dm.personCode, ds.wareCode,
           0, 0,
           CASE WHEN m.RedBlueFlag = 1 THEN -1 ELSE 1 END * ABS(COALESCE(s.ConsignQuan, s.FactIssueQuan, 0)),
           COALESCE(ROUND(ds.capitalWhole * 1.0 * CASE WHEN m.RedBlueFlag = 1 THEN -1 ELSE 1 END
                          * ABS(COALESCE(s.ConsignQuan, s.FactIssueQuan, 0)) / NULLIF(ds.quantity, 0), 8), 0),
           0, 0, 0, 0, 0
    FROM Gy_InoutSub s
    JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID
    JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = m.ConsignBillID AND ds.ConsignBillSubID = s.ConsignBillSubID
    JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID
    WHERE m.BillCode = '1205' AND m.KFChecker <> ''
    UNION ALL
    SELECT m.kjyear, m.period, m.deptCode, m.cusCode, m.personCode, s.wareCode,
           0, 0, 0, 0, 0, 0,
           COALESCE(s.quantity, 0), COALESCE(s.capitalWhole, 0), 0
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
    UNION ALL
    SELECT w.kjyear, w.period, dm.deptCode, dm.cusCode, dm.personCode, ds.wareCode,
           0, 0, 0, 0, 0, 0, 0, 0, COALESCE(w.CapitalUsedMoney, 0)
    FROM Xs_MoneyWare w
    JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = w.billid AND ds.ConsignBillSubID = w.ConsignBillSubID
    JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID
    WHERE w.billtype = 1
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN Gy_Customer c ON c.CusCode = f.CusCode
LEFT JOIN Gy_Person p ON p.PersonCode = f.PersonCode
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
