-- The materials as purchasing documents look them up: code, names, purchase
-- unit and whether the material may be bought at all.
SELECT MNumber, MName, model AS Model, purunitname AS PurUnitName,
       ispurchase AS isPurchase
FROM gy_material
