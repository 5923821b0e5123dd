-- One row per line of an audited delivery (billType 0) or sales return
-- (billType 1) that a sales issue may copy: the source's warehouse and
-- customer with their names, the warehouse's area management and price mode,
-- the line with its id, open quantity in sales units (Quantity less
-- EmergeQuantity, both signed like the source) and the material's stock-side
-- columns. OutFlag is 1 once no line has anything left to issue, so the
-- issue's delivery field offers open sources to a new issue and keeps an
-- edited issue's own.
-- OutFlag is counted once over the source's own lines as the view reads them,
-- not looked up again for every line (n lines would cost n times n); its
-- window is the source, named by every header column the readers choose by
-- (all hang on the source's id), so that a condition on them still narrows
-- the lines read before the flag is counted.
SELECT m.ConsignBillMainID AS ConsignBillMainId, m.ConsignCode, m.ConsignDate, m.BillType AS billType,
       CASE WHEN MAX(CASE WHEN ABS(s.quantity) > ABS(s.EmergeQuantity) THEN 1 ELSE 0 END)
                     OVER (PARTITION BY m.ConsignBillMainID, m.ConsignCode, m.BillType) = 1
            THEN 0 ELSE 1 END AS OutFlag,
       m.storagecode AS StorageCode, COALESCE(w.WhName, '') AS WhName,
       COALESCE(w.ishqgl, 0) AS ishqgl, COALESCE(w.pricemode, '') AS PriceMode,
       m.cusCode AS CusCode, COALESCE(c.CusName, '') AS CusName, m.Checker,
       s.ConsignBillSubID, s.wareCode AS mnumber, s.quantity AS Quantity, s.EmergeQuantity,
       g.MName AS mname, g.model, g.primaryunitname AS PrimaryUnitName,
       COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl, g.planprice,
       s.pinpai, s.fengzhuang, s.baozhuang, s.batch
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN gy_warehouse w ON w.WhCode = m.storagecode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
WHERE m.Checker <> ''
