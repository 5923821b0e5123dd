-- A running total of the sales documents is what the documents on file
-- say, whatever order they were audited, unaudited and voided in: a part in
-- another currency than its line stands for its own money converted alone,
-- and a line its parts take in full by quantity holds its whole amount where
-- they are worth it (their standard money the line's, or below it while
-- their conversions go beyond the amount). The earlier rule kept with the
-- invoice that completed a line what the line then lacked, so that taking
-- another part back left a rest no document says, and booked each delivery
-- on its order line converted alone however completely the deliveries took
-- it. Every statement writes only the rows it corrects, which the upgrade
-- counts.
--
-- Each link of an audited invoice keeps what it stands for: its money in
-- its line's currency and in the order's (what it stands for on its line
-- where the order is in the line's currency; nothing without an order).
UPDATE Xs_Invoice_Consign SET SourceMoney = c.onLine, OrderMoney = c.onOrder FROM (
    SELECT k.iid, k.lno, k.onLine,
           CASE WHEN k.oid = 0 THEN 0 WHEN k.orderlikeline = 1 THEN k.onLine ELSE k.onOrder END AS onOrder
    FROM (SELECT l.InvoiceBillMainID AS iid, l.LinkNo AS lno,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(dm.foreigncurrcode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN dm.ConVertFlag <> 0 THEN ROUND(l.CapMoney * dm.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(dm.exchrate, 0), p.ad) END AS onLine,
                 CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN ROUND(l.Money, p.ad) WHEN COALESCE(TRIM(o.ForeignCurrCode), '') = '' THEN ROUND(l.CapMoney, p.ad) WHEN o.ConVertFlag <> 0 THEN ROUND(l.CapMoney * o.exchrate, p.ad) ELSE ROUND(l.CapMoney * 1.0 / NULLIF(o.exchrate, 0), p.ad) END AS onOrder,
                 CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS orderlikeline,
                 CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END AS oid
          FROM Xs_Invoice_Consign l
          JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
          JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
          LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
          CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                              ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                              FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
          WHERE iv.Checker <> '' AND iv.InvalideMaker = '') k) c
WHERE Xs_Invoice_Consign.InvoiceBillMainID = c.iid AND Xs_Invoice_Consign.LinkNo = c.lno
  AND (Xs_Invoice_Consign.SourceMoney IS NULL OR Xs_Invoice_Consign.OrderMoney IS NULL
       OR ROUND(Xs_Invoice_Consign.SourceMoney, 4) <> ROUND(c.onLine, 4)
       OR ROUND(Xs_Invoice_Consign.OrderMoney, 4) <> ROUND(c.onOrder, 4));
-- A delivery (return) line that a link in another currency invoices holds
-- what its links stand for, or its whole as above; the money cash invoices
-- received of it, where no other write-off reached it, is what theirs stand
-- for, or all it holds where cash invoices alone take it.
UPDATE Xs_ConsignBillSub SET invoiceMoney = c.held FROM (
    SELECT t.*,
           CASE WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
               AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                    OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                THEN t.whole ELSE ROUND(t.parts, 4) END AS held,
           CASE WHEN t.credit = 1 THEN ROUND(t.cashparts, 4)
                WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
               AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                    OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                THEN t.whole ELSE ROUND(t.parts, 4) END AS got
    FROM (SELECT l.ConsignBillMainID AS did, l.ConsignBillSubID AS dsub, MAX(p.ad) AS ad,
                 MAX(ds.Recquantity) AS received, MAX(ds.wholeMoney) AS whole, MAX(ds.capitalWhole) AS capitalwhole,
                 MAX(ds.wareCode) AS ware, MAX(ds.OrderBillSubId) AS dosub,
                 MAX(CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END) AS oid,
                 MAX(CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END) AS likeorder,
                 SUM(l.Quantity) AS q, SUM(l.CapMoney) AS cap, SUM(l.SourceMoney) AS parts, SUM(l.OrderMoney) AS oparts,
                 SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.SourceMoney ELSE 0 END) AS cashparts,
                 SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.OrderMoney ELSE 0 END) AS ocashparts,
                 SUM(CASE WHEN iv.InvoiceFlag = 0 THEN 1 ELSE 0 END) AS cashlinks,
                 MAX(CASE WHEN iv.InvoiceFlag = 0 THEN 0 ELSE 1 END) AS credit,
                 MAX(CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN 0 ELSE 1 END) AS converted,
                 MAX(CASE WHEN o.OrderBillMainId IS NOT NULL AND NOT (UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), ''))) THEN 1 ELSE 0 END) AS oconverted
          FROM Xs_Invoice_Consign l
          JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
          JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
          JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = l.ConsignBillMainID AND ds.ConsignBillSubID = l.ConsignBillSubID
          LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
          CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                              ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                              FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
          WHERE iv.Checker <> '' AND iv.InvalideMaker = ''
          GROUP BY l.ConsignBillMainID, l.ConsignBillSubID) t) c
WHERE Xs_ConsignBillSub.ConsignBillMainID = c.did AND Xs_ConsignBillSub.ConsignBillSubID = c.dsub
  AND c.converted = 1 AND ROUND(Xs_ConsignBillSub.invoiceMoney, 4) <> ROUND(c.held, 4);
UPDATE Xs_ConsignBillSub SET ReturnMoney = c.got FROM (
    SELECT t.*,
           CASE WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
               AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                    OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                THEN t.whole ELSE ROUND(t.parts, 4) END AS held,
           CASE WHEN t.credit = 1 THEN ROUND(t.cashparts, 4)
                WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
               AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                    OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                THEN t.whole ELSE ROUND(t.parts, 4) END AS got
    FROM (SELECT l.ConsignBillMainID AS did, l.ConsignBillSubID AS dsub, MAX(p.ad) AS ad,
                 MAX(ds.Recquantity) AS received, MAX(ds.wholeMoney) AS whole, MAX(ds.capitalWhole) AS capitalwhole,
                 MAX(ds.wareCode) AS ware, MAX(ds.OrderBillSubId) AS dosub,
                 MAX(CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END) AS oid,
                 MAX(CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END) AS likeorder,
                 SUM(l.Quantity) AS q, SUM(l.CapMoney) AS cap, SUM(l.SourceMoney) AS parts, SUM(l.OrderMoney) AS oparts,
                 SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.SourceMoney ELSE 0 END) AS cashparts,
                 SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.OrderMoney ELSE 0 END) AS ocashparts,
                 SUM(CASE WHEN iv.InvoiceFlag = 0 THEN 1 ELSE 0 END) AS cashlinks,
                 MAX(CASE WHEN iv.InvoiceFlag = 0 THEN 0 ELSE 1 END) AS credit,
                 MAX(CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN 0 ELSE 1 END) AS converted,
                 MAX(CASE WHEN o.OrderBillMainId IS NOT NULL AND NOT (UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), ''))) THEN 1 ELSE 0 END) AS oconverted
          FROM Xs_Invoice_Consign l
          JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
          JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
          JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = l.ConsignBillMainID AND ds.ConsignBillSubID = l.ConsignBillSubID
          LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
          CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                              ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                              FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
          WHERE iv.Checker <> '' AND iv.InvalideMaker = ''
          GROUP BY l.ConsignBillMainID, l.ConsignBillSubID) t) c
WHERE Xs_ConsignBillSub.ConsignBillMainID = c.did AND Xs_ConsignBillSub.ConsignBillSubID = c.dsub
  AND c.converted = 1 AND c.cashlinks > 0 AND ROUND(Xs_ConsignBillSub.ReturnMoney, 4) <> ROUND(c.got, 4)
  AND NOT EXISTS (SELECT 1 FROM Xs_MoneyWare w WHERE w.billtype = 1 AND w.billid = Xs_ConsignBillSub.ConsignBillMainID AND w.ConsignBillSubID = Xs_ConsignBillSub.ConsignBillSubID AND NOT EXISTS (SELECT 1 FROM Xs_InvoiceBillMain cv WHERE cv.MoneyWareCode = w.MoneyWareCode AND cv.MoneyWareCode <> ''));
-- An order line holds, of each of its lines in the order's currency, what
-- that line holds, of a line in another currency what its links stand for
-- in the order's, or its whole as above once they take all that was
-- ordered (a line typed by hand, or one whose order line no longer holds
-- its material, on the order's first line of the material); and the same
-- of its cash invoices where no write-off reached the order's deliveries.
UPDATE XS_OrderBillSub SET InvoiceMoney = c.held FROM (
    SELECT v.oid, v.osub,
           CASE WHEN MAX(CASE WHEN v.likeorder = 0 THEN v.oconverted ELSE 0 END) = 1 AND ROUND(SUM(v.q), 6) = ROUND(MAX(x.Quantity), 6) AND ROUND(SUM(v.q), 6) <> 0
                    AND (ROUND(ABS(SUM(v.cap)), MAX(v.ad)) = ROUND(ABS(MAX(x.capitalWholeMoney)), MAX(v.ad))
                         OR ROUND(ABS(SUM(v.cap)), MAX(v.ad)) < ROUND(ABS(MAX(x.capitalWholeMoney)), MAX(v.ad)) AND ABS(ROUND(SUM(CASE WHEN v.likeorder = 1 THEN v.held ELSE v.oparts END), 4)) > ABS(MAX(x.WholeMoney)))
                THEN MAX(x.WholeMoney)
                ELSE ROUND(SUM(CASE WHEN v.likeorder = 1 THEN v.held ELSE v.oparts END), 4) END AS held,
           ROUND(SUM(CASE WHEN v.likeorder = 1 THEN v.got ELSE v.ocashparts END), 4) AS cashheld,
           MAX(v.credit) AS credit, SUM(v.cashlinks) AS cashlinks
    FROM (SELECT u.*, CASE WHEN EXISTS (SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = u.oid AND x.OrderBillSubId = u.dosub AND x.WareCode = u.ware) THEN u.dosub ELSE (SELECT MIN(x.OrderBillSubId) FROM XS_OrderBillSub x WHERE x.OrderBillMainId = u.oid AND x.WareCode = u.ware) END AS osub
          FROM (SELECT t.*,
                       CASE WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
                           AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                                OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                            THEN t.whole ELSE ROUND(t.parts, 4) END AS held,
                       CASE WHEN t.credit = 1 THEN ROUND(t.cashparts, 4)
                            WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
                           AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                                OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                            THEN t.whole ELSE ROUND(t.parts, 4) END AS got
                FROM (SELECT l.ConsignBillMainID AS did, l.ConsignBillSubID AS dsub, MAX(p.ad) AS ad,
                             MAX(ds.Recquantity) AS received, MAX(ds.wholeMoney) AS whole, MAX(ds.capitalWhole) AS capitalwhole,
                             MAX(ds.wareCode) AS ware, MAX(ds.OrderBillSubId) AS dosub,
                             MAX(CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END) AS oid,
                             MAX(CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END) AS likeorder,
                             SUM(l.Quantity) AS q, SUM(l.CapMoney) AS cap, SUM(l.SourceMoney) AS parts, SUM(l.OrderMoney) AS oparts,
                             SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.SourceMoney ELSE 0 END) AS cashparts,
                             SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.OrderMoney ELSE 0 END) AS ocashparts,
                             SUM(CASE WHEN iv.InvoiceFlag = 0 THEN 1 ELSE 0 END) AS cashlinks,
                             MAX(CASE WHEN iv.InvoiceFlag = 0 THEN 0 ELSE 1 END) AS credit,
                             MAX(CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN 0 ELSE 1 END) AS converted,
                             MAX(CASE WHEN o.OrderBillMainId IS NOT NULL AND NOT (UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), ''))) THEN 1 ELSE 0 END) AS oconverted
                      FROM Xs_Invoice_Consign l
                      JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
                      JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
                      JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = l.ConsignBillMainID AND ds.ConsignBillSubID = l.ConsignBillSubID
                      LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
                      CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                          FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
                      WHERE iv.Checker <> '' AND iv.InvalideMaker = ''
                      GROUP BY l.ConsignBillMainID, l.ConsignBillSubID) t) u
          WHERE u.oid <> 0) v
    JOIN XS_OrderBillSub x ON x.OrderBillMainId = v.oid AND x.OrderBillSubId = v.osub
    GROUP BY v.oid, v.osub
    HAVING MAX(v.converted) = 1 OR MIN(v.likeorder) = 0) c
WHERE XS_OrderBillSub.OrderBillMainId = c.oid AND XS_OrderBillSub.OrderBillSubId = c.osub
  AND ROUND(XS_OrderBillSub.InvoiceMoney, 4) <> ROUND(c.held, 4);
UPDATE XS_OrderBillSub SET ReturnMoney = c.got FROM (
    SELECT r.oid, r.osub, CASE WHEN r.credit = 1 THEN r.cashheld ELSE r.held END AS got, r.cashlinks
    FROM (SELECT v.oid, v.osub,
                 CASE WHEN MAX(CASE WHEN v.likeorder = 0 THEN v.oconverted ELSE 0 END) = 1 AND ROUND(SUM(v.q), 6) = ROUND(MAX(x.Quantity), 6) AND ROUND(SUM(v.q), 6) <> 0
                          AND (ROUND(ABS(SUM(v.cap)), MAX(v.ad)) = ROUND(ABS(MAX(x.capitalWholeMoney)), MAX(v.ad))
                               OR ROUND(ABS(SUM(v.cap)), MAX(v.ad)) < ROUND(ABS(MAX(x.capitalWholeMoney)), MAX(v.ad)) AND ABS(ROUND(SUM(CASE WHEN v.likeorder = 1 THEN v.held ELSE v.oparts END), 4)) > ABS(MAX(x.WholeMoney)))
                      THEN MAX(x.WholeMoney)
                      ELSE ROUND(SUM(CASE WHEN v.likeorder = 1 THEN v.held ELSE v.oparts END), 4) END AS held,
                 ROUND(SUM(CASE WHEN v.likeorder = 1 THEN v.got ELSE v.ocashparts END), 4) AS cashheld,
                 MAX(v.credit) AS credit, SUM(v.cashlinks) AS cashlinks
          FROM (SELECT u.*, CASE WHEN EXISTS (SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = u.oid AND x.OrderBillSubId = u.dosub AND x.WareCode = u.ware) THEN u.dosub ELSE (SELECT MIN(x.OrderBillSubId) FROM XS_OrderBillSub x WHERE x.OrderBillMainId = u.oid AND x.WareCode = u.ware) END AS osub
                FROM (SELECT t.*,
                             CASE WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
                                 AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                                      OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                                  THEN t.whole ELSE ROUND(t.parts, 4) END AS held,
                             CASE WHEN t.credit = 1 THEN ROUND(t.cashparts, 4)
                                  WHEN t.converted = 1 AND ROUND(t.q, 6) = ROUND(t.received, 6) AND ROUND(t.q, 6) <> 0
                                 AND (ROUND(ABS(t.cap), t.ad) = ROUND(ABS(t.capitalwhole), t.ad)
                                      OR ROUND(ABS(t.cap), t.ad) < ROUND(ABS(t.capitalwhole), t.ad) AND ABS(ROUND(t.parts, 4)) > ABS(t.whole))
                                  THEN t.whole ELSE ROUND(t.parts, 4) END AS got
                      FROM (SELECT l.ConsignBillMainID AS did, l.ConsignBillSubID AS dsub, MAX(p.ad) AS ad,
                                   MAX(ds.Recquantity) AS received, MAX(ds.wholeMoney) AS whole, MAX(ds.capitalWhole) AS capitalwhole,
                                   MAX(ds.wareCode) AS ware, MAX(ds.OrderBillSubId) AS dosub,
                                   MAX(CASE WHEN o.OrderBillMainId IS NULL THEN 0 ELSE dm.OrderBillMainID END) AS oid,
                                   MAX(CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END) AS likeorder,
                                   SUM(l.Quantity) AS q, SUM(l.CapMoney) AS cap, SUM(l.SourceMoney) AS parts, SUM(l.OrderMoney) AS oparts,
                                   SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.SourceMoney ELSE 0 END) AS cashparts,
                                   SUM(CASE WHEN iv.InvoiceFlag = 0 THEN l.OrderMoney ELSE 0 END) AS ocashparts,
                                   SUM(CASE WHEN iv.InvoiceFlag = 0 THEN 1 ELSE 0 END) AS cashlinks,
                                   MAX(CASE WHEN iv.InvoiceFlag = 0 THEN 0 ELSE 1 END) AS credit,
                                   MAX(CASE WHEN UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) THEN 0 ELSE 1 END) AS converted,
                                   MAX(CASE WHEN o.OrderBillMainId IS NOT NULL AND NOT (UPPER(COALESCE(TRIM(iv.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), ''))) THEN 1 ELSE 0 END) AS oconverted
                            FROM Xs_Invoice_Consign l
                            JOIN Xs_InvoiceBillMain iv ON iv.InvoiceBillMainID = l.InvoiceBillMainID
                            JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = l.ConsignBillMainID
                            JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = l.ConsignBillMainID AND ds.ConsignBillSubID = l.ConsignBillSubID
                            LEFT JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
                            CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                                ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                                FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
                            WHERE iv.Checker <> '' AND iv.InvalideMaker = ''
                            GROUP BY l.ConsignBillMainID, l.ConsignBillSubID) t) u
                WHERE u.oid <> 0) v
          JOIN XS_OrderBillSub x ON x.OrderBillMainId = v.oid AND x.OrderBillSubId = v.osub
          GROUP BY v.oid, v.osub
          HAVING MAX(v.converted) = 1 OR MIN(v.likeorder) = 0) r) c
WHERE XS_OrderBillSub.OrderBillMainId = c.oid AND XS_OrderBillSub.OrderBillSubId = c.osub
  AND c.cashlinks > 0 AND ROUND(XS_OrderBillSub.ReturnMoney, 4) <> ROUND(c.got, 4)
  AND NOT EXISTS (SELECT 1 FROM Xs_ConsignBillMain dm WHERE dm.OrderBillMainID = XS_OrderBillSub.OrderBillMainId AND EXISTS (SELECT 1 FROM Xs_MoneyWare w WHERE w.billtype = 1 AND w.billid = dm.ConsignBillMainID AND NOT EXISTS (SELECT 1 FROM Xs_InvoiceBillMain cv WHERE cv.MoneyWareCode = w.MoneyWareCode AND cv.MoneyWareCode <> '')));
-- An order line that a delivery or return in another currency reaches holds
-- what its audited deliveries and returns stand for in the order's
-- currency, each line converted alone, or its whole as above once they
-- deliver all that was ordered.
UPDATE XS_OrderBillSub SET ConsignMoney = c.m FROM (
    SELECT w.oid, w.osub,
           CASE WHEN MAX(1 - w.likeorder) = 1 AND ROUND(SUM(w.q), 6) = ROUND(MAX(x.Quantity), 6) AND ROUND(SUM(w.q), 6) <> 0
                      AND (ROUND(ABS(SUM(w.cap)), MAX(w.ad)) = ROUND(ABS(MAX(x.capitalWholeMoney)), MAX(w.ad))
                           OR ROUND(ABS(SUM(w.cap)), MAX(w.ad)) < ROUND(ABS(MAX(x.capitalWholeMoney)), MAX(w.ad)) AND ABS(ROUND(SUM(w.share), 4)) > ABS(MAX(x.WholeMoney)))
                THEN MAX(x.WholeMoney) ELSE ROUND(SUM(w.share), 4) END AS m
    FROM (SELECT k.oid, CASE WHEN EXISTS (SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.OrderBillSubId = k.osub AND x.WareCode = k.ware) THEN k.osub ELSE (SELECT MIN(x.OrderBillSubId) FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.WareCode = k.ware) END AS osub, k.q, k.cap, k.share, k.likeorder, k.ad
          FROM (SELECT dm.OrderBillMainID AS oid,
                       CASE WHEN dm.BillType = 1 THEN COALESCE(src.OrderBillSubId, 0)
                            ELSE COALESCE(ds.OrderBillSubId, 0) END AS osub,
                       ds.wareCode AS ware, ds.quantity AS q, ds.capitalWhole AS cap, p.ad,
                       CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN ROUND(ds.wholeMoney, p.ad) WHEN COALESCE(TRIM(o.ForeignCurrCode), '') = '' THEN ROUND(ds.capitalWhole, p.ad) WHEN o.ConVertFlag <> 0 THEN ROUND(ds.capitalWhole * o.exchrate, p.ad) ELSE ROUND(ds.capitalWhole * 1.0 / NULLIF(o.exchrate, 0), p.ad) END AS share,
                       CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS likeorder
                FROM Xs_ConsignBillSub ds
                JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID
                JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
                LEFT JOIN Xs_ConsignBillSub src ON src.ConsignBillMainID = ds.SourceConsignMainID
                                               AND src.ConsignBillSubID = ds.SourceConsignSubID
                CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                    ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                    FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
                WHERE dm.Checker <> '' AND dm.OrderBillMainID <> 0) k) w
    JOIN XS_OrderBillSub x ON x.OrderBillMainId = w.oid AND x.OrderBillSubId = w.osub
    GROUP BY w.oid, w.osub
    HAVING MAX(1 - w.likeorder) = 1) c
WHERE XS_OrderBillSub.OrderBillMainId = c.oid AND XS_OrderBillSub.OrderBillSubId = c.osub
  AND ROUND(XS_OrderBillSub.ConsignMoney, 4) <> ROUND(c.m, 4);
