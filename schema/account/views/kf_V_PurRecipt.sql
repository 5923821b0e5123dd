-- One row per line of a receipt notice (1104) or return notice (1105), with
-- the notice's header, the names of its codes, its warehouse's area
-- management and price mode, and the material's units, factors and flags.
-- OpenQuan is what the warehouse may still receive on the line, in purchase
-- units and positive for both kinds (a return notice stores its quantities
-- negative); ReceiptFlag is 0 on every line of a notice that still has a line
-- open, 1 once every line is received in full. Purchase receipts fill from it and choose their notice by it.
-- What is left is rounded at the quantity's 6 decimals before it is shown or
-- compared: SQLite subtracts in binary floating point.
-- The flag is counted once over the notice's own lines as the view reads
-- them, not looked up again for every line (a notice of n lines would cost
-- n times n). Its window is the notice, named by every header column the
-- readers choose by (they all hang on the notice's id): a condition on them
-- still narrows the lines read before the flag is counted.
SELECT m.PurReciptMainID AS PurReciptMainId, m.PurReciptNum, m.PurReciptDate, m.BillCode, m.Checker,
       m.WhCode, COALESCE(w.WhName, '') AS WhName,
       m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       m.TransferWayCode, COALESCE(tw.TransferWayName, '') AS TransferWayName,
       m.TranCompanyCode, COALESCE(tc.TranCompanyName, '') AS TranCompanyName,
       COALESCE(w.ishqgl, 0) AS ishqgl, COALESCE(w.pricemode, '') AS PriceMode,
       s.PurReciptSubID, s.MNumber AS mnumber, s.Quantity AS quantity, s.factreceiptquan AS FactReceiptQuan,
       ROUND(CASE WHEN m.BillCode = '1105' THEN s.factreceiptquan - s.Quantity
                  ELSE s.Quantity - s.factreceiptquan END, 6) AS OpenQuan,
       CASE WHEN MAX(CASE WHEN ROUND(CASE WHEN m.BillCode = '1105' THEN s.factreceiptquan - s.Quantity
                                          ELSE s.Quantity - s.factreceiptquan END, 6) > 0 THEN 1 ELSE 0 END)
                     OVER (PARTITION BY m.PurReciptMainID, m.PurReciptNum, m.BillCode, m.Checker) = 1
            THEN 0 ELSE 1 END AS ReceiptFlag,
       COALESCE(g.MName, '') AS mname, COALESCE(g.model, '') AS model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName,
       g.PurInvCon1 AS purinvcon1, g.PurInvCon2 AS purinvcon2,
       COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl,
       COALESCE(g.planprice, 0) AS planprice,
       s.pinpai, s.fengzhuang, s.baozhuang, s.BatchNum AS batchnum
FROM Cg_PurReciptSub s
JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_TransferCompany tc ON tc.TranCompanyCode = m.TranCompanyCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
