-- One row per write-off row with the customer's name; for a goods row the
-- delivery or return it writes off (HdType: its bill type), the line's
-- material, its amount in the standard currency and its ids. The write-off
-- detail list and the write-off view of one delivery read it.
SELECT w.MoneyWareID, w.MoneyWareCode, w.kjyear, w.period, w.billtype,
       w.billid, w.MoneyWareSubId, w.billcode, w.cuscode,
       w.CapitalUsedMoney, w.verifier, w.verifierdate,
       COALESCE(c.CusName, '') AS Cusname,
       m.BillType AS HdType,
       m.ConsignCode AS consigncode,
       s.ConsignBillMainID AS consignbillmainid,
       s.ConsignBillSubID AS consignbillsubid,
       s.capitalWhole AS CapitalWhole,
       COALESCE(s.wareCode, w.warecode) AS WareCode,
       COALESCE(g.MName, '') AS MName,
       COALESCE(g.model, '') AS model,
       COALESCE(g.saleunitname, '') AS saleunitname
FROM Xs_MoneyWare w
LEFT JOIN Gy_Customer c ON c.CusCode = w.cuscode
LEFT JOIN Xs_ConsignBillMain m ON w.billtype = 1 AND m.ConsignBillMainID = w.billid
LEFT JOIN Xs_ConsignBillSub s ON w.billtype = 1 AND s.ConsignBillMainID = w.billid
     AND s.ConsignBillSubID = w.ConsignBillSubID
LEFT JOIN gy_material g ON w.billtype = 1 AND g.MNumber = w.warecode
