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
-- Price-list rows now take their ids from the customer family's id counter;
-- rows written before were numbered one past the highest, so the counter
-- moves past them once.
UPDATE Gy_BillNumber SET IDNow = (SELECT MAX(PriceListId) + 1 FROM Xs_PriceList)
WHERE BillType = (SELECT BillType FROM Gy_BillNumber WHERE BillCode = '3301')
AND IDNow <= (SELECT COALESCE(MAX(PriceListId), 0) FROM Xs_PriceList);
