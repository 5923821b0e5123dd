-- Order and notice lines keep what their audit moved the quantity on order
-- by. Lines audited before this version get it from the factors of today,
-- the best there is, so that their unaudit gives back what it did before
-- (times 1.0: SQLite divides whole numbers as whole numbers).
UPDATE Cg_OrderFormSub SET OnOrderQuan = COALESCE((SELECT ROUND(Cg_OrderFormSub.Quantity * 1.0 * g.PurInvCon1 / g.PurInvCon2, 6)
FROM gy_material g WHERE g.MNumber = Cg_OrderFormSub.MNumber AND g.PurInvCon2 <> 0), 0)
WHERE EXISTS (SELECT 1 FROM Cg_OrderFormMain m WHERE m.OrderFormMainID = Cg_OrderFormSub.OrderFormMainID AND m.Checker <> '');
UPDATE Cg_PurReciptSub SET OnOrderQuan = COALESCE((SELECT ROUND(Cg_PurReciptSub.Quantity * 1.0 * g.PurInvCon1 / g.PurInvCon2, 6)
FROM gy_material g WHERE g.MNumber = Cg_PurReciptSub.MNumber AND g.PurInvCon2 <> 0), 0)
WHERE EXISTS (SELECT 1 FROM Cg_PurReciptMain m WHERE m.PurReciptMainID = Cg_PurReciptSub.PurReciptMainID
AND m.Checker <> '' AND m.OrderFormMainID IS NOT NULL);
