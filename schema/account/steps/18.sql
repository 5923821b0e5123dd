-- Storage areas became trees: every area kept from before stands on the first
-- level of its warehouse.
UPDATE KF_MArea SET CodeLevel = 1 WHERE CodeLevel = 0;
-- The stock classes keep their levels and leaf flags from now on: the levels
-- follow the parent chain (one level a statement, as deep as a scheme goes),
-- a class with a child is no leaf.
UPDATE Kf_InvSort SET CodeLevel = 1 WHERE ParentCode = '';
UPDATE Kf_InvSort SET CodeLevel = (SELECT p.CodeLevel + 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode)
WHERE CodeLevel = 0 AND EXISTS (SELECT 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode AND p.CodeLevel > 0);
UPDATE Kf_InvSort SET CodeLevel = (SELECT p.CodeLevel + 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode)
WHERE CodeLevel = 0 AND EXISTS (SELECT 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode AND p.CodeLevel > 0);
UPDATE Kf_InvSort SET CodeLevel = (SELECT p.CodeLevel + 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode)
WHERE CodeLevel = 0 AND EXISTS (SELECT 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode AND p.CodeLevel > 0);
UPDATE Kf_InvSort SET CodeLevel = (SELECT p.CodeLevel + 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode)
WHERE CodeLevel = 0 AND EXISTS (SELECT 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode AND p.CodeLevel > 0);
UPDATE Kf_InvSort SET CodeLevel = (SELECT p.CodeLevel + 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode)
WHERE CodeLevel = 0 AND EXISTS (SELECT 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode AND p.CodeLevel > 0);
UPDATE Kf_InvSort SET CodeLevel = (SELECT p.CodeLevel + 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode)
WHERE CodeLevel = 0 AND EXISTS (SELECT 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode AND p.CodeLevel > 0);
UPDATE Kf_InvSort SET CodeLevel = (SELECT p.CodeLevel + 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode)
WHERE CodeLevel = 0 AND EXISTS (SELECT 1 FROM Kf_InvSort p WHERE p.InvSortCode = Kf_InvSort.ParentCode AND p.CodeLevel > 0);
UPDATE Kf_InvSort SET EndFlag = CASE WHEN EXISTS (SELECT 1 FROM Kf_InvSort c WHERE c.ParentCode = Kf_InvSort.InvSortCode) THEN 0 ELSE 1 END;
