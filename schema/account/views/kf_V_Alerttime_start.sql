-- Batches of the opening stock that carry an expiry date and still hold a
-- quantity, with the same columns as kf_v_alerttime_inout (no supplier).
-- What is left is rounded at the quantity's 6 decimals before it is shown or
-- compared: SQLite subtracts in binary floating point.
-- depends: kf_V_Batch
SELECT s.MNumber AS mnumber, m.MName AS mname, m.model, m.primaryunitname,
       b.WhCode AS whcode, w.WhName AS whname, m.invsortcode, b.BatchNum AS batchnum,
       s.InvalidDate AS invaliddate, '' AS suppliername,
       ROUND(b.InQuan - b.OutQuan, 6) AS endquan
FROM kf_V_Batch b
JOIN Kf_StartSub s ON s.StartMainId = b.FatherTableNum AND s.StartSubId = b.SubTableNum
JOIN gy_material m ON m.MNumber = s.MNumber
JOIN gy_warehouse w ON w.WhCode = b.WhCode
WHERE b.IsQc = 0 AND s.InvalidDate IS NOT NULL AND ROUND(b.InQuan - b.OutQuan, 6) > 0
