-- Batches brought in by stock receipts that carry an expiry date and still
-- hold a quantity: one row per registered receipt batch line, with what is
-- left of it (received less what batch issues took) and its supplier.
-- What is left is rounded at the quantity's 6 decimals before it is shown or
-- compared: SQLite subtracts in binary floating point.
-- depends: kf_V_Batch
SELECT r.MNumber AS mnumber, m.MName AS mname, m.model, m.primaryunitname,
       b.WhCode AS whcode, w.WhName AS whname, m.invsortcode, b.BatchNum AS batchnum,
       r.InvalidDate AS invaliddate, COALESCE(s.SupplierName, '') AS suppliername,
       ROUND(b.InQuan - b.OutQuan, 6) AS endquan
FROM kf_V_Batch b
JOIN Gy_InoutSub r ON r.InOutMainID = b.FatherTableNum AND r.InOutSubID = b.SubTableNum
JOIN Gy_InOutMain h ON h.InOutMainID = r.InOutMainID
JOIN gy_material m ON m.MNumber = r.MNumber
JOIN gy_warehouse w ON w.WhCode = b.WhCode
LEFT JOIN Gy_Supplier s ON s.SupplierCode = h.SupplierCode
WHERE b.IsQc = 1 AND r.InvalidDate IS NOT NULL AND ROUND(b.InQuan - b.OutQuan, 6) > 0
