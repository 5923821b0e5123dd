-- An account set made by an earlier release is brought to what this
-- release's rules make of its documents; every statement writes only the
-- rows it corrects, which the upgrade counts.
--
-- The shares of their source lines that receipts of notices and issues of
-- deliveries kept no record of (NoticeQuan, ConsignQuan NULL) are filled in
-- the source's unit, as those documents' postings converted them; and a
-- notice or delivery line whose documents brought in or took all of it in
-- stock units (its quantity converted at the documents' quantity decimals)
-- is complete: the last of those documents' lines takes exactly what the
-- shares lack of the line's quantity (three thirds of a reel, 0.999999,
-- become the reel), so that taking it back leaves the others' shares.
UPDATE Gy_InoutSub SET NoticeQuan = c.share FROM (
    SELECT l.mid, l.sid,
           ROUND(l.kept + CASE WHEN l.rn = 1 AND l.keptLines = l.allLines AND g.PurInvCon1 <> 0 AND g.PurInvCon2 <> 0
                                    AND CASE WHEN s.Quantity < 0 THEN -1 ELSE 1 END * ROUND(l.stock, 6)
                                        >= CASE WHEN s.Quantity < 0 THEN -1 ELSE 1 END
                                           * ROUND(s.Quantity * g.PurInvCon1 * 1.0 / g.PurInvCon2, p.qd)
                               THEN s.Quantity - l.keptSum ELSE 0 END, 6) AS share
    FROM (SELECT m.mid, m.sid, m.did, m.dsub, m.kept,
                 ROW_NUMBER() OVER (PARTITION BY m.did, m.dsub ORDER BY m.mid DESC, m.sid DESC) AS rn,
                 SUM(m.q) OVER (PARTITION BY m.did, m.dsub) AS stock,
                 SUM(m.kept) OVER (PARTITION BY m.did, m.dsub) AS keptSum,
                 COUNT(m.kept) OVER (PARTITION BY m.did, m.dsub) AS keptLines,
                 COUNT(*) OVER (PARTITION BY m.did, m.dsub) AS allLines
          FROM (SELECT i.InOutMainID AS mid, i.InOutSubID AS sid, h.ReceiptID AS did,
                   CASE WHEN i.ReceiptSubID <> 0 THEN i.ReceiptSubID
                        ELSE (SELECT MIN(x.PurReciptSubID) FROM Cg_PurReciptSub x
                              WHERE x.PurReciptMainID = h.ReceiptID AND x.MNumber = i.MNumber) END AS dsub,
                   i.FactReceiptQuan AS q,
                   COALESCE(i.NoticeQuan, CASE WHEN f.PurInvCon1 <> 0 AND f.PurInvCon2 <> 0
                                               THEN ROUND(i.FactReceiptQuan * f.PurInvCon2 * 1.0 / f.PurInvCon1, 6) END) AS kept
            FROM Gy_InoutSub i JOIN Gy_InOutMain h ON h.InOutMainID = i.InOutMainID
            LEFT JOIN gy_material f ON f.MNumber = i.MNumber
            WHERE h.BillCode = '1201' AND h.ReceiptID <> 0) m) l
    LEFT JOIN Cg_PurReciptSub s ON s.PurReciptMainID = l.did AND s.PurReciptSubID = l.dsub
    LEFT JOIN gy_material g ON g.MNumber = s.MNumber
    CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 6
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5 ELSE 4 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwslxsws'), 4) AS qd,
                       COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
    WHERE l.kept IS NOT NULL) c
WHERE Gy_InoutSub.InOutMainID = c.mid AND Gy_InoutSub.InOutSubID = c.sid
  AND (Gy_InoutSub.NoticeQuan IS NULL OR ROUND(Gy_InoutSub.NoticeQuan, 6) <> c.share);
UPDATE Gy_InoutSub SET ConsignQuan = c.share FROM (
    SELECT l.mid, l.sid,
           ROUND(l.kept + CASE WHEN l.rn = 1 AND l.keptLines = l.allLines AND g.SaleInvCon1 <> 0 AND g.SaleInvCon2 <> 0
                                    AND CASE WHEN s.quantity < 0 THEN -1 ELSE 1 END * ROUND(l.stock, 6)
                                        >= CASE WHEN s.quantity < 0 THEN -1 ELSE 1 END
                                           * ROUND(s.quantity * g.SaleInvCon1 * 1.0 / g.SaleInvCon2, p.qd)
                               THEN s.quantity - l.keptSum ELSE 0 END, 6) AS share
    FROM (SELECT m.mid, m.sid, m.did, m.dsub, m.kept,
                 ROW_NUMBER() OVER (PARTITION BY m.did, m.dsub ORDER BY m.mid DESC, m.sid DESC) AS rn,
                 SUM(m.q) OVER (PARTITION BY m.did, m.dsub) AS stock,
                 SUM(m.kept) OVER (PARTITION BY m.did, m.dsub) AS keptSum,
                 COUNT(m.kept) OVER (PARTITION BY m.did, m.dsub) AS keptLines,
                 COUNT(*) OVER (PARTITION BY m.did, m.dsub) AS allLines
          FROM (SELECT i.InOutMainID AS mid, i.InOutSubID AS sid, h.ConsignBillID AS did,
                   CASE WHEN i.ConsignBillSubID <> 0 THEN i.ConsignBillSubID
                        ELSE (SELECT MIN(x.ConsignBillSubID) FROM Xs_ConsignBillSub x
                              WHERE x.ConsignBillMainID = h.ConsignBillID AND x.wareCode = i.MNumber) END AS dsub,
                   i.FactIssueQuan AS q,
                   COALESCE(i.ConsignQuan, CASE WHEN f.SaleInvCon1 <> 0 AND f.SaleInvCon2 <> 0
                                                THEN ROUND(i.FactIssueQuan * f.SaleInvCon2 * 1.0 / f.SaleInvCon1, 6) END) AS kept
            FROM Gy_InoutSub i JOIN Gy_InOutMain h ON h.InOutMainID = i.InOutMainID
            LEFT JOIN gy_material f ON f.MNumber = i.MNumber
            WHERE h.BillCode = '1205' AND h.ConsignBillID <> 0) m) l
    LEFT JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = l.did AND s.ConsignBillSubID = l.dsub
    LEFT JOIN gy_material g ON g.MNumber = s.wareCode
    CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 6
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5 ELSE 4 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwslxsws'), 4) AS qd,
                       COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
    WHERE l.kept IS NOT NULL) c
WHERE Gy_InoutSub.InOutMainID = c.mid AND Gy_InoutSub.InOutSubID = c.sid
  AND (Gy_InoutSub.ConsignQuan IS NULL OR ROUND(Gy_InoutSub.ConsignQuan, 6) <> c.share);
-- Each notice line's received and each delivery line's issued quantity is
-- then the sum of the shares its documents keep.
UPDATE Cg_PurReciptSub SET factreceiptquan = c.kept FROM (
    SELECT m.did, m.dsub, ROUND(SUM(m.kept), 6) AS kept
    FROM (SELECT i.InOutMainID AS mid, i.InOutSubID AS sid, h.ReceiptID AS did,
                   CASE WHEN i.ReceiptSubID <> 0 THEN i.ReceiptSubID
                        ELSE (SELECT MIN(x.PurReciptSubID) FROM Cg_PurReciptSub x
                              WHERE x.PurReciptMainID = h.ReceiptID AND x.MNumber = i.MNumber) END AS dsub,
                   i.FactReceiptQuan AS q,
                   COALESCE(i.NoticeQuan, CASE WHEN f.PurInvCon1 <> 0 AND f.PurInvCon2 <> 0
                                               THEN ROUND(i.FactReceiptQuan * f.PurInvCon2 * 1.0 / f.PurInvCon1, 6) END) AS kept
            FROM Gy_InoutSub i JOIN Gy_InOutMain h ON h.InOutMainID = i.InOutMainID
            LEFT JOIN gy_material f ON f.MNumber = i.MNumber
            WHERE h.BillCode = '1201' AND h.ReceiptID <> 0) m
    GROUP BY m.did, m.dsub HAVING COUNT(m.kept) = COUNT(*)) c
WHERE Cg_PurReciptSub.PurReciptMainID = c.did AND Cg_PurReciptSub.PurReciptSubID = c.dsub AND ROUND(Cg_PurReciptSub.factreceiptquan, 6) <> c.kept;
UPDATE Xs_ConsignBillSub SET EmergeQuantity = c.kept FROM (
    SELECT m.did, m.dsub, ROUND(SUM(m.kept), 6) AS kept
    FROM (SELECT i.InOutMainID AS mid, i.InOutSubID AS sid, h.ConsignBillID AS did,
                   CASE WHEN i.ConsignBillSubID <> 0 THEN i.ConsignBillSubID
                        ELSE (SELECT MIN(x.ConsignBillSubID) FROM Xs_ConsignBillSub x
                              WHERE x.ConsignBillMainID = h.ConsignBillID AND x.wareCode = i.MNumber) END AS dsub,
                   i.FactIssueQuan AS q,
                   COALESCE(i.ConsignQuan, CASE WHEN f.SaleInvCon1 <> 0 AND f.SaleInvCon2 <> 0
                                                THEN ROUND(i.FactIssueQuan * f.SaleInvCon2 * 1.0 / f.SaleInvCon1, 6) END) AS kept
            FROM Gy_InoutSub i JOIN Gy_InOutMain h ON h.InOutMainID = i.InOutMainID
            LEFT JOIN gy_material f ON f.MNumber = i.MNumber
            WHERE h.BillCode = '1205' AND h.ConsignBillID <> 0) m
    GROUP BY m.did, m.dsub HAVING COUNT(m.kept) = COUNT(*)) c
WHERE Xs_ConsignBillSub.ConsignBillMainID = c.did AND Xs_ConsignBillSub.ConsignBillSubID = c.dsub AND ROUND(Xs_ConsignBillSub.EmergeQuantity, 6) <> c.kept;
-- Audited invoices in another currency than their delivery (or return)
-- book each link's money converted into the line's currency, and on the
-- order line into the order's (its share of the line where the order is in
-- the line's currency). Taken in the invoices' order, the link that
-- completes a line's quantity books what the line's amount lacks where the
-- parts' standard money comes to the line's standard amount, or stays below
-- it while their conversions would go beyond the amount; it keeps that with
-- it, for its unaudit (a link that keeps nothing takes back its conversion).
UPDATE Xs_Invoice_Consign SET SourceMoney = c.onLine, OrderMoney = c.onOrder FROM (
    SELECT w.iid, w.lno, w.onLine, CASE WHEN w.orderlikeline = 1 THEN w.onLine ELSE w.convorder END AS onOrder
    FROM (SELECT k.*,
                 k.whole - COALESCE(SUM(k.conv) OVER (PARTITION BY k.did, k.dsub ORDER BY k.iid, k.lno
                                                      ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS onLine,
                 COALESCE(SUM(k.conv) OVER (PARTITION BY k.did, k.dsub ORDER BY k.iid, k.lno
                                            ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS before,
                 SUM(k.q) OVER (PARTITION BY k.did, k.dsub ORDER BY k.iid, k.lno ROWS UNBOUNDED PRECEDING) AS cumq,
                 SUM(k.cap) OVER (PARTITION BY k.did, k.dsub ORDER BY k.iid, k.lno ROWS UNBOUNDED PRECEDING) AS cumcap,
                 ROW_NUMBER() OVER (PARTITION BY k.iid, k.did, k.dsub ORDER BY k.lno DESC) AS lastOfInvoice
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
          WHERE iv.Checker <> '' AND iv.InvalideMaker = '') k) w
    WHERE w.likeline = 0 AND w.lastOfInvoice = 1 AND w.onLine IS NOT NULL
      AND ROUND(ABS(w.cumq), 6) = ROUND(ABS(w.received), 6)
      AND (ROUND(ABS(w.cumcap), w.ad) = ROUND(ABS(w.capitalWhole), w.ad)
           OR ROUND(ABS(w.cumcap), w.ad) < ROUND(ABS(w.capitalWhole), w.ad)
              AND ROUND(ABS(w.before + w.conv), 4) > ROUND(ABS(w.whole), 4))) c
WHERE Xs_Invoice_Consign.InvoiceBillMainID = c.iid AND Xs_Invoice_Consign.LinkNo = c.lno
  AND (Xs_Invoice_Consign.SourceMoney IS NULL OR Xs_Invoice_Consign.OrderMoney IS NULL
       OR Xs_Invoice_Consign.SourceMoney <> c.onLine OR Xs_Invoice_Consign.OrderMoney <> c.onOrder);
-- A delivery (return) line's invoiced money is the sum of what its audited
-- invoices book there, and the money a cash sale received of a line that
-- no write-off reached the sum of what its cash invoices book.
UPDATE Xs_ConsignBillSub SET invoiceMoney = c.m FROM (
    SELECT k.did, k.dsub, ROUND(SUM(COALESCE(k.kept, k.conv)), 4) AS m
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
          WHERE iv.Checker <> '' AND iv.InvalideMaker = '') k 
    GROUP BY k.did, k.dsub
    HAVING MAX(1 - k.likeline) = 1 AND COUNT(COALESCE(k.kept, k.conv)) = COUNT(*)) c
WHERE Xs_ConsignBillSub.ConsignBillMainID = c.did AND Xs_ConsignBillSub.ConsignBillSubID = c.dsub
  AND ROUND(Xs_ConsignBillSub.invoiceMoney, 4) <> c.m;
UPDATE Xs_ConsignBillSub SET ReturnMoney = c.m FROM (
    SELECT k.did, k.dsub, ROUND(SUM(COALESCE(k.kept, k.conv)), 4) AS m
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
          WHERE iv.Checker <> '' AND iv.InvalideMaker = '') k WHERE k.cashflag = 0
    GROUP BY k.did, k.dsub
    HAVING MAX(1 - k.likeline) = 1 AND COUNT(COALESCE(k.kept, k.conv)) = COUNT(*)) c
WHERE Xs_ConsignBillSub.ConsignBillMainID = c.did AND Xs_ConsignBillSub.ConsignBillSubID = c.dsub
  AND ROUND(Xs_ConsignBillSub.ReturnMoney, 4) <> c.m
  AND NOT EXISTS (SELECT 1 FROM Xs_MoneyWare w WHERE w.billtype = 1 AND w.billid = Xs_ConsignBillSub.ConsignBillMainID AND w.ConsignBillSubID = Xs_ConsignBillSub.ConsignBillSubID AND NOT EXISTS (SELECT 1 FROM Xs_InvoiceBillMain cv WHERE cv.MoneyWareCode = w.MoneyWareCode AND cv.MoneyWareCode <> ''));
-- The same on the order lines, each in the order's currency, every link
-- on the order line its delivery line came from (or the order's first line
-- of its material): money invoiced, and received by cash invoices where no
-- write-off reached the order's deliveries.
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
-- An order line's delivered money is what its audited deliveries and
-- returns stand for in the order's currency, each line converted alone (a
-- document in the order's currency its own amount).
UPDATE XS_OrderBillSub SET ConsignMoney = c.m FROM (
    SELECT t.oid, t.osub, ROUND(SUM(t.share), 4) AS m
    FROM (SELECT k.oid, CASE WHEN EXISTS (SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.OrderBillSubId = k.osub AND x.WareCode = k.ware) THEN k.osub ELSE (SELECT MIN(x.OrderBillSubId) FROM XS_OrderBillSub x WHERE x.OrderBillMainId = k.oid AND x.WareCode = k.ware) END AS osub, k.share, k.likeorder
          FROM (SELECT dm.OrderBillMainID AS oid,
                 CASE WHEN dm.BillType = 1 THEN COALESCE(src.OrderBillSubId, 0) ELSE ds.OrderBillSubId END AS osub,
                 ds.wareCode AS ware,
                 CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN ROUND(ds.wholeMoney, p.ad) WHEN COALESCE(TRIM(o.ForeignCurrCode), '') = '' THEN ROUND(ds.capitalWhole, p.ad) WHEN o.ConVertFlag <> 0 THEN ROUND(ds.capitalWhole * o.exchrate, p.ad) ELSE ROUND(ds.capitalWhole * 1.0 / NULLIF(o.exchrate, 0), p.ad) END AS share,
                 CASE WHEN UPPER(COALESCE(TRIM(dm.foreigncurrcode), '')) = UPPER(COALESCE(TRIM(o.ForeignCurrCode), '')) THEN 1 ELSE 0 END AS likeorder
          FROM Xs_ConsignBillSub ds
          JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID
          JOIN XS_OrderBillMain o ON o.OrderBillMainId = dm.OrderBillMainID
          LEFT JOIN Xs_ConsignBillSub src ON src.ConsignBillMainID = ds.SourceConsignMainID
                                         AND src.ConsignBillSubID = ds.SourceConsignSubID
          CROSS JOIN (SELECT COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 6
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5 ELSE 4 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwslxsws'), 4) AS qd,
                       COALESCE((SELECT MIN(CASE WHEN TRIM(ItemValue) IN ('4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '16', '17', '18') THEN 4
                                          ELSE CASE TRIM(ItemValue) WHEN '0' THEN 0 WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 ELSE 2 END END)
                                 FROM Gy_AccInformation WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwjexsws'), 2) AS ad) p
          WHERE dm.Checker <> '' AND dm.OrderBillMainID <> 0) k) t
    WHERE t.osub IS NOT NULL
    GROUP BY t.oid, t.osub
    HAVING MAX(1 - t.likeorder) = 1 AND COUNT(t.share) = COUNT(*)) c
WHERE XS_OrderBillSub.OrderBillMainId = c.oid AND XS_OrderBillSub.OrderBillSubId = c.osub
  AND ROUND(XS_OrderBillSub.ConsignMoney, 4) <> c.m;
