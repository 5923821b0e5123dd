-- The dated facts of the sales execution report: one row per line of an
-- audited document, each branch filling its own figures and zeros in the
-- others, so that a sum over any dates and dimensions adds each document
-- once. Orders (OrderQuantity, OrderMoney: the line's amount with tax),
-- deliveries (ConsignQuantity, ConsignMoney), sales returns (QuitQuantity,
-- QuitMoney, positive: a return stores its line negative), sales issues
-- (OutQuantity in sales units, OutMoney its share of the delivery line's
-- amount with tax, kept to 8 decimals, so that what was issued of a line in
-- full shows the amount delivered; a red issue counts negative), write-offs of delivery lines (RetMoney;
-- a write-off carries no quantity, so RetQuantity is 0) and invoices of the
-- four kinds (InvQuantity, InvMoney with tax; red ones negative as stored,
-- voided ones left out). Every amount is in the standard currency. Only
-- audited documents count (write-offs are made done); the dimensions are the
-- document's own, an issue's and a write-off's those of its delivery.
SELECT f.XsDate, f.DeptCode, f.CusCode, f.PersonCode, f.WareCode,
       COALESCE(d.DeptName, '') AS DeptName, COALESCE(c.CusName, '') AS CusName,
       COALESCE(p.PersonName, '') AS PersonName,
       COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       f.OrderQuantity, f.OrderMoney, f.ConsignQuantity, f.ConsignMoney,
       f.QuitQuantity, f.QuitMoney, f.OutQuantity, f.OutMoney,
       f.RetQuantity, f.RetMoney, f.InvQuantity, f.InvMoney
FROM (
    SELECT m.OrderDate AS XsDate, m.DeptCode AS DeptCode, m.CusCode AS CusCode, m.PersonCode AS PersonCode,
           s.WareCode AS WareCode,
           COALESCE(s.Quantity, 0) AS OrderQuantity, COALESCE(s.capitalWholeMoney, 0) AS OrderMoney,
           0 AS ConsignQuantity, 0 AS ConsignMoney, 0 AS QuitQuantity, 0 AS QuitMoney,
           0 AS OutQuantity, 0 AS OutMoney, 0 AS RetQuantity, 0 AS RetMoney, 0 AS InvQuantity, 0 AS InvMoney
    FROM XS_OrderBillSub s JOIN XS_OrderBillMain m ON m.OrderBillMainId = s.OrderBillMainId
    WHERE m.Checker <> ''
    UNION ALL
    SELECT m.ConsignDate, m.deptCode, m.cusCode, m.personCode, s.wareCode,
           0, 0,
           CASE WHEN m.BillType = 0 THEN COALESCE(s.quantity, 0) ELSE 0 END,
           CASE WHEN m.BillType = 0 THEN COALESCE(s.capitalWhole, 0) ELSE 0 END,
           CASE WHEN m.BillType = 0 THEN 0 ELSE -COALESCE(s.quantity, 0) END,
           CASE WHEN m.BillType = 0 THEN 0 ELSE -COALESCE(s.capitalWhole, 0) END,
           0, 0, 0, 0, 0, 0
    FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
    WHERE m.Checker <> ''
    UNION ALL
    SELECT m.BillDate, dm.deptCode, dm.cusCode, dm.personCode, ds.wareCode,
           0, 0, 0, 0, 0, 0,
           CASE WHEN m.RedBlueFlag = 1 THEN -1 ELSE 1 END * ABS(COALESCE(s.ConsignQuan, s.FactIssueQuan, 0)),
           COALESCE(ROUND(ds.capitalWhole * 1.0 * CASE WHEN m.RedBlueFlag = 1 THEN -1 ELSE 1 END
                          * ABS(COALESCE(s.ConsignQuan, s.FactIssueQuan, 0)) / NULLIF(ds.quantity, 0), 8), 0),
           0, 0, 0, 0
    FROM Gy_InoutSub s
    JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID
    JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = m.ConsignBillID AND ds.ConsignBillSubID = s.ConsignBillSubID
    JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID
    WHERE m.BillCode = '1205' AND m.KFChecker <> ''
    UNION ALL
    SELECT w.verifierdate, dm.deptCode, dm.cusCode, dm.personCode, ds.wareCode,
           0, 0, 0, 0, 0, 0, 0, 0,
           0, COALESCE(w.CapitalUsedMoney, 0), 0, 0
    FROM Xs_MoneyWare w
    JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = w.billid AND ds.ConsignBillSubID = w.ConsignBillSubID
    JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID
    WHERE w.billtype = 1
    UNION ALL
    SELECT m.InvoiceDate, m.deptCode, m.cusCode, m.personCode, s.wareCode,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           COALESCE(s.quantity, 0), COALESCE(s.capitalWhole, 0)
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN Gy_Customer c ON c.CusCode = f.CusCode
LEFT JOIN Gy_Person p ON p.PersonCode = f.PersonCode
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
