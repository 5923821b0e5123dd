-- Trades became a tree. Each trade kept from before takes its level from the
-- length of its code under the coding scheme of "Xs_TradeSet" (the first
-- level whose running sum of segment lengths equals it; 0 when none does),
-- its parent from the code's leading characters one level up when that trade
-- exists (else none, so that the reference holds), and its leaf flag from
-- whether any trade names it as its parent.
UPDATE Xs_TradeSet SET CodeLevel = COALESCE((
    WITH RECURSIVE lv (k, total) AS (
        SELECT 0, 0
        UNION ALL
        SELECT lv.k + 1, lv.total + CASE substr(s.CodeScheme, lv.k + 1, 1)
            WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5
            WHEN '6' THEN 6 WHEN '7' THEN 7 WHEN '8' THEN 8 WHEN '9' THEN 9 ELSE 0 END
        FROM lv, Gy_CodeScheme s
        WHERE s.ItemCode = 'Xs_TradeSet' AND lv.k < length(s.CodeScheme))
    SELECT MIN(lv.k) FROM lv WHERE lv.k > 0 AND lv.total = length(Xs_TradeSet.TradeCode)), 0)
WHERE CodeLevel = 0;
UPDATE Xs_TradeSet SET ParentCode = (
    SELECT p.TradeCode FROM Xs_TradeSet p, Gy_CodeScheme s
    WHERE s.ItemCode = 'Xs_TradeSet'
      AND p.TradeCode = substr(Xs_TradeSet.TradeCode, 1, length(Xs_TradeSet.TradeCode) -
          CASE substr(s.CodeScheme, Xs_TradeSet.CodeLevel, 1)
              WHEN '1' THEN 1 WHEN '2' THEN 2 WHEN '3' THEN 3 WHEN '4' THEN 4 WHEN '5' THEN 5
              WHEN '6' THEN 6 WHEN '7' THEN 7 WHEN '8' THEN 8 WHEN '9' THEN 9 ELSE 0 END))
WHERE CodeLevel > 1 AND ParentCode IS NULL;
UPDATE Xs_TradeSet SET EndFlag = CASE WHEN EXISTS (SELECT 1 FROM Xs_TradeSet c WHERE c.ParentCode = Xs_TradeSet.TradeCode)
    THEN 0 ELSE 1 END;
