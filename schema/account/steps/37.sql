-- Account sets initialised before the stock ledgers existed get the start
-- rows of their first open stock period, in both ledgers: the opening stock
-- plus what the documents of the earlier periods moved, key by key, so that
-- the first open period's start plus the movements since equals stock on
-- hand. The bill codes are the program's stock-moving ones (receipts
-- 1201-1203, issues 1204-1206) and, for the material ledger, the costed
-- material receipts (1212) with the issues. An account set whose ledger
-- already holds rows, or that is not initialised, is left alone.
INSERT INTO KF_Ledger (WhCode, KjYear, Period, MNumber, MArea, BatchNum, StartQuan, ReceiptQuan, IssueQuan)
SELECT t.WhCode, f.KjYear, f.Period, t.MNumber, COALESCE(t.MArea, ''), t.BatchNum, ROUND(SUM(t.Quan), 6), 0, 0
FROM (SELECT m.WhCode, s.MNumber, s.MArea, s.BatchNum, s.Quan
      FROM Kf_StartMain m JOIN Kf_StartSub s ON s.StartMainId = m.StartMainId
      WHERE m.WhCode IS NOT NULL
      UNION ALL
      SELECT m.WhCode, s.MNumber, s.MArea, s.BatchNum,
             CASE WHEN m.BillCode IN ('1201', '1202', '1203') THEN s.FactReceiptQuan ELSE -s.FactIssueQuan END
      FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID
      WHERE m.WhCode IS NOT NULL AND m.BillCode IN ('1201', '1202', '1203', '1204', '1205', '1206')
        AND NOT EXISTS (SELECT 1 FROM gy_kjrlb o WHERE o.kfjzbz = 0
                        AND (o.KjYear < m.kjYear OR (o.KjYear = m.kjYear AND o.Period <= m.Period)))) t
CROSS JOIN (SELECT g.KjYear, g.Period FROM gy_kjrlb g WHERE g.kfjzbz = 0 AND NOT EXISTS
            (SELECT 1 FROM gy_kjrlb e WHERE e.kfjzbz = 0
             AND (e.KjYear < g.KjYear OR (e.KjYear = g.KjYear AND e.Period < g.Period)))) f
WHERE NOT EXISTS (SELECT 1 FROM KF_Ledger)
  AND EXISTS (SELECT 1 FROM Gy_AccInformation a WHERE a.SystemCode = 'KF' AND a.ItemCode = 'KFInit'
              AND (LOWER(a.ItemValue) = 'true' OR a.ItemValue IN ('1', '-1')))
GROUP BY t.WhCode, f.KjYear, f.Period, t.MNumber, t.MArea, t.BatchNum
HAVING ROUND(SUM(t.Quan), 6) <> 0;
INSERT INTO KF_MateLedger (WhCode, KjYear, Period, MNumber, MArea, StartQuan, ReceiptQuan, IssueQuan)
SELECT t.WhCode, f.KjYear, f.Period, t.MNumber, COALESCE(t.MArea, ''), ROUND(SUM(t.Quan), 6), 0, 0
FROM (SELECT m.WhCode, s.MNumber, s.MArea, s.Quan
      FROM Kf_StartMain m JOIN Kf_StartSub s ON s.StartMainId = m.StartMainId
      WHERE m.WhCode IS NOT NULL
      UNION ALL
      SELECT m.WhCode, s.MNumber, s.MArea,
             CASE WHEN m.BillCode IN ('1212') THEN s.FactReceiptQuan ELSE -s.FactIssueQuan END
      FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID
      WHERE m.WhCode IS NOT NULL AND m.BillCode IN ('1212', '1204', '1205', '1206')
        AND NOT EXISTS (SELECT 1 FROM gy_kjrlb o WHERE o.kfjzbz = 0
                        AND (o.KjYear < m.kjYear OR (o.KjYear = m.kjYear AND o.Period <= m.Period)))) t
CROSS JOIN (SELECT g.KjYear, g.Period FROM gy_kjrlb g WHERE g.kfjzbz = 0 AND NOT EXISTS
            (SELECT 1 FROM gy_kjrlb e WHERE e.kfjzbz = 0
             AND (e.KjYear < g.KjYear OR (e.KjYear = g.KjYear AND e.Period < g.Period)))) f
WHERE NOT EXISTS (SELECT 1 FROM KF_MateLedger)
  AND EXISTS (SELECT 1 FROM Gy_AccInformation a WHERE a.SystemCode = 'KF' AND a.ItemCode = 'KFInit'
              AND (LOWER(a.ItemValue) = 'true' OR a.ItemValue IN ('1', '-1')))
GROUP BY t.WhCode, f.KjYear, f.Period, t.MNumber, t.MArea
HAVING ROUND(SUM(t.Quan), 6) <> 0;
