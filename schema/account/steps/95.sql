-- An opening stock line gives out first, whenever it was entered: a bill
-- saved after its batch's issues left them drawn on the receipts (the
-- earlier rule spread a batch again only at an issue's or receipt's
-- posting). Each source line's given out recomputed as the postings leave
-- it: opening stock first, then receipts by document and line, each up to
-- what it brought in. Only the rows that differ are written.
-- Each source line's given out recomputed: the receipt lines'.
UPDATE Gy_InoutSub SET AddupIssueQuan = c.want FROM (
    SELECT t.h, t.l,
           ROUND(CASE WHEN t.d - t.before <= 0 THEN 0 WHEN t.d - t.before >= t.cap THEN t.cap ELSE t.d - t.before END, 6) AS want
    FROM (SELECT s.kind, s.h, s.l, s.cap, COALESCE(w.d, 0) AS d,
                 COALESCE(SUM(s.cap) OVER (PARTITION BY s.WhCode, s.MNumber, s.BatchNum ORDER BY s.kind, s.h, s.l
                                           ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS before
          FROM (SELECT b.WhCode, b.MNumber, b.BatchNum, 0 AS kind, o.StartMainId AS h, o.StartSubId AS l,
                       CASE WHEN o.Quan > 0 THEN o.Quan ELSE 0 END AS cap
                FROM KF_Batch b JOIN Kf_StartSub o ON o.StartMainId = b.FatherTableNum AND o.StartSubId = b.SubTableNum
                WHERE b.isqc = 0
                UNION ALL
                SELECT b.WhCode, b.MNumber, b.BatchNum, 1 AS kind, r.InOutMainID AS h, r.InOutSubID AS l,
                       CASE WHEN r.FactReceiptQuan > 0 THEN r.FactReceiptQuan ELSE 0 END AS cap
                FROM KF_Batch b JOIN Gy_InoutSub r ON r.InOutMainID = b.FatherTableNum AND r.InOutSubID = b.SubTableNum
                WHERE b.isqc <> 0) s
          LEFT JOIN (SELECT m.WhCode, x.MNumber, x.BatchNum,
                            ROUND(SUM(CASE WHEN m.BillCode IN ('1204', '1205', '1206') THEN x.FactIssueQuan
                                           ELSE -x.FactReceiptQuan END), 6) AS d
                     FROM Gy_InoutSub x JOIN Gy_InOutMain m ON m.InOutMainID = x.InOutMainID
                     WHERE x.BatchNum <> '' AND (m.BillCode IN ('1204', '1205', '1206')
                                                 OR (m.BillCode IN ('1201', '1202', '1203') AND x.FactReceiptQuan < 0))
                     GROUP BY m.WhCode, x.MNumber, x.BatchNum) w
            ON w.WhCode = s.WhCode AND w.MNumber = s.MNumber AND w.BatchNum = s.BatchNum) t
    WHERE t.kind = 1) c
WHERE Gy_InoutSub.InOutMainID = c.h AND Gy_InoutSub.InOutSubID = c.l
  AND (Gy_InoutSub.AddupIssueQuan IS NULL OR ROUND(Gy_InoutSub.AddupIssueQuan, 6) <> c.want);
-- The opening stock lines'.
UPDATE Kf_StartSub SET IssueQuan = c.want FROM (
    SELECT t.h, t.l,
           ROUND(CASE WHEN t.d - t.before <= 0 THEN 0 WHEN t.d - t.before >= t.cap THEN t.cap ELSE t.d - t.before END, 6) AS want
    FROM (SELECT s.kind, s.h, s.l, s.cap, COALESCE(w.d, 0) AS d,
                 COALESCE(SUM(s.cap) OVER (PARTITION BY s.WhCode, s.MNumber, s.BatchNum ORDER BY s.kind, s.h, s.l
                                           ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS before
          FROM (SELECT b.WhCode, b.MNumber, b.BatchNum, 0 AS kind, o.StartMainId AS h, o.StartSubId AS l,
                       CASE WHEN o.Quan > 0 THEN o.Quan ELSE 0 END AS cap
                FROM KF_Batch b JOIN Kf_StartSub o ON o.StartMainId = b.FatherTableNum AND o.StartSubId = b.SubTableNum
                WHERE b.isqc = 0
                UNION ALL
                SELECT b.WhCode, b.MNumber, b.BatchNum, 1 AS kind, r.InOutMainID AS h, r.InOutSubID AS l,
                       CASE WHEN r.FactReceiptQuan > 0 THEN r.FactReceiptQuan ELSE 0 END AS cap
                FROM KF_Batch b JOIN Gy_InoutSub r ON r.InOutMainID = b.FatherTableNum AND r.InOutSubID = b.SubTableNum
                WHERE b.isqc <> 0) s
          LEFT JOIN (SELECT m.WhCode, x.MNumber, x.BatchNum,
                            ROUND(SUM(CASE WHEN m.BillCode IN ('1204', '1205', '1206') THEN x.FactIssueQuan
                                           ELSE -x.FactReceiptQuan END), 6) AS d
                     FROM Gy_InoutSub x JOIN Gy_InOutMain m ON m.InOutMainID = x.InOutMainID
                     WHERE x.BatchNum <> '' AND (m.BillCode IN ('1204', '1205', '1206')
                                                 OR (m.BillCode IN ('1201', '1202', '1203') AND x.FactReceiptQuan < 0))
                     GROUP BY m.WhCode, x.MNumber, x.BatchNum) w
            ON w.WhCode = s.WhCode AND w.MNumber = s.MNumber AND w.BatchNum = s.BatchNum) t
    WHERE t.kind = 0) c
WHERE Kf_StartSub.StartMainId = c.h AND Kf_StartSub.StartSubId = c.l
  AND (Kf_StartSub.IssueQuan IS NULL OR ROUND(Kf_StartSub.IssueQuan, 6) <> c.want);
