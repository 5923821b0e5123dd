-- The batches as the documents on file leave them, whatever order they were
-- entered, changed and taken back in. The earlier rule moved each batch by
-- each posting in turn: a blue issue taken back after the red one that gave
-- its goods back lost what its source lines no longer had out, a red line's
-- reversal drew what it had left unassigned, and what a give-back brought in
-- beyond the source lines was kept on the red line, where no issue could
-- take it. Now, of what a batch's lines draw on it in all (the stock
-- issues' lines, and the receipts' red lines, less what red issue lines give
-- back), the part above zero is given out by its source lines oldest first
-- (opening stock, then receipts by document and line), each up to what it
-- brought in, and the part below is held by the batch as unassigned
-- (KF_BatchUnassigned). The stock receipts are bill codes 1201-1203, the
-- stock issues 1204-1206.
-- A red receipt line registered as a source of its batch (as red lines were
-- before they drew on it) is no source: it draws on the batch.
DELETE FROM KF_Batch WHERE isqc <> 0 AND EXISTS (SELECT 1 FROM Gy_InoutSub r
    WHERE r.InOutMainID = KF_Batch.FatherTableNum AND r.InOutSubID = KF_Batch.SubTableNum AND r.FactReceiptQuan < 0);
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
-- A line that is no source of a batch has given nothing out.
UPDATE Gy_InoutSub SET AddupIssueQuan = 0 WHERE ROUND(AddupIssueQuan, 6) <> 0 AND NOT EXISTS (SELECT 1 FROM KF_Batch b
    WHERE b.isqc <> 0 AND b.FatherTableNum = Gy_InoutSub.InOutMainID AND b.SubTableNum = Gy_InoutSub.InOutSubID);
UPDATE Kf_StartSub SET IssueQuan = 0 WHERE ROUND(IssueQuan, 6) <> 0 AND NOT EXISTS (SELECT 1 FROM KF_Batch b
    WHERE b.isqc = 0 AND b.FatherTableNum = Kf_StartSub.StartMainId AND b.SubTableNum = Kf_StartSub.StartSubId);
-- What each batch's lines gave back beyond all they drew, held by the batch.
INSERT INTO KF_BatchUnassigned (WhCode, MNumber, BatchNum, LeftQuan)
SELECT w.WhCode, w.MNumber, w.BatchNum, -w.d
FROM (SELECT m.WhCode, x.MNumber, x.BatchNum,
             ROUND(SUM(CASE WHEN m.BillCode IN ('1204', '1205', '1206') THEN x.FactIssueQuan
                            ELSE -x.FactReceiptQuan END), 6) AS d
      FROM Gy_InoutSub x JOIN Gy_InOutMain m ON m.InOutMainID = x.InOutMainID
      WHERE x.BatchNum <> '' AND (m.BillCode IN ('1204', '1205', '1206')
                                  OR (m.BillCode IN ('1201', '1202', '1203') AND x.FactReceiptQuan < 0))
      GROUP BY m.WhCode, x.MNumber, x.BatchNum) w
WHERE w.d < 0 AND NOT EXISTS (SELECT 1 FROM KF_BatchUnassigned u
    WHERE u.WhCode = w.WhCode AND u.MNumber = w.MNumber AND u.BatchNum = w.BatchNum);
-- The give-backs' rests kept by line are gone with the rule that kept them.
DROP TABLE IF EXISTS KF_BatchLeft;
