-- Stock age: the stock receipt lines (bill codes 1201 to 1203; costing
-- receipts never) and the opening stock lines that still hold stock, with
-- what is left of each. A batch line keeps its batch remainder (received less
-- what batch issues took). The other lines of a warehouse and material share
-- that warehouse's unbatched stock of the material, newest line first: each
-- keeps what the stock leaves after the newer lines, at most its own
-- quantity. Opening lines count from their document's date and need one.
-- What is left is rounded at the quantity's 6 decimals before it is shown or
-- compared: SQLite subtracts in binary floating point. The newer lines and
-- the places are summed as whole millionths (integers), since a running sum
-- of floating point over thousands of lines drifts past that rounding; a
-- quantity whose millionths an integer cannot hold fails with SQLite's
-- "integer overflow" (abs of the smallest integer) rather than be cut.
SELECT x.billdate, x.billnum, x.whcode, w.WhName AS whname, m.invsortcode,
       x.mnumber, m.MName AS mname, m.model, m.primaryunitname, x.batchnum,
       x.endquan, COALESCE(s.SupplierName, '') AS suppliername
FROM (
  SELECT l.billdate, l.billnum, l.whcode, l.mnumber, l.batchnum, l.suppliercode,
         CASE WHEN COALESCE(l.batchnum, '') <> '' THEN l.batchleft
              WHEN ROUND(l.stock - l.newer, 6) <= 0 THEN 0
              WHEN ROUND(l.stock - l.newer, 6) >= l.quan THEN l.quan
              ELSE ROUND(l.stock - l.newer, 6) END AS endquan
  FROM (
    SELECT u.*,
           COALESCE(SUM(CASE WHEN COALESCE(u.batchnum, '') <> '' THEN 0
                             WHEN abs(u.quan) * 1000000 >= 9223372036854775808.0 THEN abs(-9223372036854775807 - 1)
                             ELSE CAST(ROUND(u.quan * 1000000) AS INTEGER) END)
                    OVER (PARTITION BY u.whcode, u.mnumber
                          ORDER BY u.billdate DESC, u.src DESC, u.mainid DESC, u.subid DESC
                          ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) / 1000000.0 AS newer,
           COALESCE((SELECT SUM(CASE WHEN abs(q.EndQuan) * 1000000 >= 9223372036854775808.0
                                     THEN abs(-9223372036854775807 - 1)
                                     ELSE CAST(ROUND(q.EndQuan * 1000000) AS INTEGER) END) FROM Kf_NowQuan q
                     WHERE q.WhCode = u.whcode AND q.MNumber = u.mnumber AND q.BatchNum = ''), 0) / 1000000.0 AS stock
    FROM (
      SELECT h.BillDate AS billdate, h.BillNum AS billnum, h.WhCode AS whcode, r.MNumber AS mnumber,
             r.BatchNum AS batchnum, r.FactReceiptQuan AS quan, h.SupplierCode AS suppliercode,
             1 AS src, r.InOutMainID AS mainid, r.InOutSubID AS subid,
             ROUND(COALESCE(r.FactReceiptQuan - r.AddupIssueQuan, 0), 6) AS batchleft
      FROM Gy_InoutSub r
      JOIN Gy_InOutMain h ON h.InOutMainID = r.InOutMainID
      WHERE h.BillCode IN ('1201', '1202', '1203') AND h.WhCode IS NOT NULL
        AND h.BillDate IS NOT NULL AND r.FactReceiptQuan > 0
      UNION ALL
      SELECT sm.BillDate, sm.BillNum, sm.WhCode, ss.MNumber, ss.BatchNum, ss.Quan, NULL,
             0, ss.StartMainId, ss.StartSubId, ROUND(ss.Quan - ss.IssueQuan, 6)
      FROM Kf_StartSub ss
      JOIN Kf_StartMain sm ON sm.StartMainId = ss.StartMainId
      WHERE sm.WhCode IS NOT NULL AND sm.BillDate IS NOT NULL AND ss.Quan > 0
    ) u
  ) l
) x
JOIN gy_warehouse w ON w.WhCode = x.whcode
JOIN gy_material m ON m.MNumber = x.mnumber
LEFT JOIN Gy_Supplier s ON s.SupplierCode = x.suppliercode
WHERE x.endquan > 0
