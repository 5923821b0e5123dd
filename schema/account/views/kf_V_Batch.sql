-- One row per source line of a batch: the receipt and opening stock lines the
-- batch register names, with what each brought in (InQuan) and what batch
-- issues have taken out of it (OutQuan). IsQc 1 marks a receipt line of
-- Gy_InoutSub, 0 an opening stock line of Kf_StartSub; IsCk 0 marks a line
-- with quantity left to issue. A register row whose line is gone counts as
-- in 0, out 0.
-- IsCk compares what is left rounded at the quantity's 6 decimals: SQLite
-- subtracts in binary floating point.
SELECT b.WhCode, b.MNumber, b.BatchNum, b.FatherTableNum, b.SubTableNum,
       CASE WHEN b.isqc = 0 THEN 0 ELSE 1 END AS IsQc,
       CASE WHEN b.isqc = 0 THEN COALESCE(s.Quan, 0) ELSE COALESCE(r.FactReceiptQuan, 0) END AS InQuan,
       CASE WHEN b.isqc = 0 THEN COALESCE(s.IssueQuan, 0) ELSE COALESCE(r.AddupIssueQuan, 0) END AS OutQuan,
       CASE WHEN ROUND(CASE WHEN b.isqc = 0 THEN COALESCE(s.Quan, 0) - COALESCE(s.IssueQuan, 0)
                            ELSE COALESCE(r.FactReceiptQuan, 0) - COALESCE(r.AddupIssueQuan, 0) END, 6) > 0
            THEN 0 ELSE 1 END AS IsCk
FROM KF_Batch b
LEFT JOIN Gy_InoutSub r ON b.isqc <> 0 AND r.InOutMainID = b.FatherTableNum AND r.InOutSubID = b.SubTableNum
LEFT JOIN Kf_StartSub s ON b.isqc = 0 AND s.StartMainId = b.FatherTableNum AND s.StartSubId = b.SubTableNum
