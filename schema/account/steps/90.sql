-- An order in another currency than its delivery and than the invoices of
-- it is completed as the delivery line is: taken in the invoices' order,
-- the last link of the invoice that brings the order line's invoiced
-- quantity to what was ordered books what the order line's amount lacks,
-- where the parts' standard money comes to the order line's standard
-- amount, or stays below it while their conversions would go beyond the
-- amount; it keeps that with it, for its unaudit.
UPDATE Xs_Invoice_Consign SET OrderMoney = c.onOrder FROM (
    SELECT w.iid, w.lno, w.owhole - w.before AS onOrder
    FROM (SELECT t.*,
                 COALESCE(SUM(t.share) OVER (PARTITION BY t.oid, t.osub ORDER BY t.iid, t.lno
                                             ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS before,
                 SUM(t.q) OVER (PARTITION BY t.oid, t.osub ORDER BY t.iid, t.lno ROWS UNBOUNDED PRECEDING) AS cumq,
                 SUM(t.cap) OVER (PARTITION BY t.oid, t.osub ORDER BY t.iid, t.lno ROWS UNBOUNDED PRECEDING) AS cumcap,
                 SUM(t.q) OVER (PARTITION BY t.iid, t.oid, t.osub) AS invq,
                 ROW_NUMBER() OVER (PARTITION BY t.iid, t.oid, t.osub ORDER BY t.lno DESC) AS lastOfInvoice
          FROM (SELECT u.*, x.Quantity AS ordered, x.WholeMoney AS owhole, x.capitalWholeMoney AS ocapital
                FROM (SELECT k.iid, k.lno, k.oid, CASE WHEN EXISTS (SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.OrderBillSubId = k.osub AND x.WareCode = k.ware) THEN k.osub ELSE (SELECT MIN(x.OrderBillSubId) FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.WareCode = k.ware) END AS osub,
                             k.q, k.cap, k.ad, k.convorder, k.orderlikeline, k.invlikeorder,
                             COALESCE(k.keptorder, CASE WHEN k.orderlikeline = 1 THEN k.conv ELSE k.convorder END) AS share
                      FROM (SELECT l.InvoiceBillMainID AS iid, l.LinkNo AS lno, l.ConsignBillMainID AS did, l.ConsignBillSubID AS dsub,
                       l.Quantity AS q, l.CapMoney AS cap, iv.InvoiceFlag AS cashflag, p.ad,
                       ds.Recquantity AS received, ds.wholeMoney AS whole, ds.capitalWhole AS capitalWhole,
                       CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(dm.foreigncurrcode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN dm.ConVertFlag <> 0 THEN ROUND(l.CapMoney * dm.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(dm.exchrate, 0), p.ad) END AS conv,
                       CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN 1 ELSE 0 END AS likeline,
                       CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(o.ForeignCurrCode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN o.ConVertFlag <> 0 THEN ROUND(l.CapMoney * o.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(o.exchrate, 0), p.ad) END AS convorder,
                       CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS orderlikeline,
                       CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS invlikeorder,
                       l.SourceMoney AS kept, l.OrderMoney AS keptorder,
                       CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END AS oid,
                       ds.OrderBillSubId AS osub, ds.wareCode AS ware
                FROM Xs_Invoice_Consign l
                JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
                JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
                JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = l.ConsignBillMainID AND ds.ConsignBillSubID = l.ConsignBillSubID
                LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
                CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 6
                                                ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5 ELSE 4 END END)
                                       FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwslxsws'), 4) AS qd,
                             COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                                ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                       FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
                WHERE iv.Checker <> '' AND iv.InvalideMaker = '') k WHERE k.oid <> 0) u
                JOIN XS_OrderBillSub x ON x.OrderBillMainId = u.oid AND x.OrderBillSubId = u.osub) t) w
    WHERE w.orderlikeline = 0 AND w.invlikeorder = 0 AND w.lastOfInvoice = 1 AND w.invq > 0
      AND ROUND(w.cumq, 6) = ROUND(w.ordered, 6)
      AND (ROUND(ABS(w.cumcap), w.ad) = ROUND(ABS(w.ocapital), w.ad)
           OR ROUND(ABS(w.cumcap), w.ad) < ROUND(ABS(w.ocapital), w.ad)
              AND ROUND(ABS(w.before + w.convorder), 4) > ROUND(ABS(w.owhole), 4))) c
WHERE Xs_Invoice_Consign.InvoiceBillMainID = c.iid AND Xs_Invoice_Consign.LinkNo = c.lno
  AND (Xs_Invoice_Consign.OrderMoney IS NULL OR Xs_Invoice_Consign.OrderMoney <> c.onOrder);
-- The order lines' money invoiced, and received by cash invoices where no
-- write-off reached the order's deliveries, is then the sum of what the
-- links book there, as an earlier step made it.
UPDATE XS_OrderBillSub SET InvoiceMoney = c.m FROM (
    SELECT t.oid, t.osub, ROUND(SUM(t.share), 4) AS m
    FROM (SELECT k.oid, CASE WHEN EXISTS (SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.OrderBillSubId = k.osub AND x.WareCode = k.ware) THEN k.osub ELSE (SELECT MIN(x.OrderBillSubId) FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.WareCode = k.ware) END AS osub,
                 COALESCE(k.keptorder, CASE WHEN k.orderlikeline = 1 THEN k.conv ELSE k.convorder END) AS share,
                 k.invlikeorder
          FROM (SELECT l.InvoiceBillMainID AS iid, l.LinkNo AS lno, l.ConsignBillMainID AS did, l.ConsignBillSubID AS dsub,
                 l.Quantity AS q, l.CapMoney AS cap, iv.InvoiceFlag AS cashflag, p.ad,
                 ds.Recquantity AS received, ds.wholeMoney AS whole, ds.capitalWhole AS capitalWhole,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(dm.foreigncurrcode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN dm.ConVertFlag <> 0 THEN ROUND(l.CapMoney * dm.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(dm.exchrate, 0), p.ad) END AS conv,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN 1 ELSE 0 END AS likeline,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(o.ForeignCurrCode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN o.ConVertFlag <> 0 THEN ROUND(l.CapMoney * o.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(o.exchrate, 0), p.ad) END AS convorder,
                 CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS orderlikeline,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS invlikeorder,
                 l.SourceMoney AS kept, l.OrderMoney AS keptorder,
                 CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END AS oid,
                 ds.OrderBillSubId AS osub, ds.wareCode AS ware
          FROM Xs_Invoice_Consign l
          JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
          JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
          JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = l.ConsignBillMainID AND ds.ConsignBillSubID = l.ConsignBillSubID
          LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
          CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 6
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5 ELSE 4 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwslxsws'), 4) AS qd,
                       COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
          WHERE iv.Checker <> '' AND iv.InvalideMaker = '') k WHERE k.oid <> 0 ) t
    WHERE t.osub IS NOT NULL
    GROUP BY t.oid, t.osub
    HAVING MAX(1 - t.invlikeorder) = 1 AND COUNT(t.share) = COUNT(*)) c
WHERE XS_OrderBillSub.OrderBillMainId = c.oid AND XS_OrderBillSub.OrderBillSubId = c.osub
  AND ROUND(XS_OrderBillSub.InvoiceMoney, 4) <> c.m;
UPDATE XS_OrderBillSub SET ReturnMoney = c.m FROM (
    SELECT t.oid, t.osub, ROUND(SUM(t.share), 4) AS m
    FROM (SELECT k.oid, CASE WHEN EXISTS (SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.OrderBillSubId = k.osub AND x.WareCode = k.ware) THEN k.osub ELSE (SELECT MIN(x.OrderBillSubId) FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.WareCode = k.ware) END AS osub,
                 COALESCE(k.keptorder, CASE WHEN k.orderlikeline = 1 THEN k.conv ELSE k.convorder END) AS share,
                 k.invlikeorder
          FROM (SELECT l.InvoiceBillMainID AS iid, l.LinkNo AS lno, l.ConsignBillMainID AS did, l.ConsignBillSubID AS dsub,
                 l.Quantity AS q, l.CapMoney AS cap, iv.InvoiceFlag AS cashflag, p.ad,
                 ds.Recquantity AS received, ds.wholeMoney AS whole, ds.capitalWhole AS capitalWhole,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(dm.foreigncurrcode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN dm.ConVertFlag <> 0 THEN ROUND(l.CapMoney * dm.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(dm.exchrate, 0), p.ad) END AS conv,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN 1 ELSE 0 END AS likeline,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(o.ForeignCurrCode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN o.ConVertFlag <> 0 THEN ROUND(l.CapMoney * o.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(o.exchrate, 0), p.ad) END AS convorder,
                 CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS orderlikeline,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS invlikeorder,
                 l.SourceMoney AS kept, l.OrderMoney AS keptorder,
                 CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END AS oid,
                 ds.OrderBillSubId AS osub, ds.wareCode AS ware
          FROM Xs_Invoice_Consign l
          JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
          JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
          JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = l.ConsignBillMainID AND ds.ConsignBillSubID = l.ConsignBillSubID
          LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
          CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 6
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5 ELSE 4 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwslxsws'), 4) AS qd,
                       COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
          WHERE iv.Checker <> '' AND iv.InvalideMaker = '') k WHERE k.oid <> 0 AND k.cashflag = 0) t
    WHERE t.osub IS NOT NULL
    GROUP BY t.oid, t.osub
    HAVING MAX(1 - t.invlikeorder) = 1 AND COUNT(t.share) = COUNT(*)) c
WHERE XS_OrderBillSub.OrderBillMainId = c.oid AND XS_OrderBillSub.OrderBillSubId = c.osub
  AND ROUND(XS_OrderBillSub.ReturnMoney, 4) <> c.m
  AND NOT EXISTS (SELECT 1 FROM Xs_ConsignBillMain dm WHERE dm.OrderBillMainID = XS_OrderBillSub.OrderBillMainId AND EXISTS (SELECT 1 FROM Xs_MoneyWare w WHERE w.billtype = 1 AND w.billid = dm.ConsignBillMainID AND NOT EXISTS (SELECT 1 FROM Xs_InvoiceBillMain cv WHERE cv.MoneyWareCode = w.MoneyWareCode AND cv.MoneyWareCode <> '')));
