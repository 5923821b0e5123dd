-- Materials as the sales documents see them, one row per material: the sales
-- unit (also under the name PrimaryUnitName, which the delivery line takes),
-- the tax rate in per cent, the sale and stop flags, the reference price and
-- cost, the two descriptive texts and the isfew mark.
SELECT m.MNumber, m.MName, m.model AS Model,
       m.saleunitname AS saleUnitName,
       m.saleunitname AS PrimaryUnitName,
       m.cess, m.issale, m.stopflag AS StopFlag,
       m.consultprice, m.consultcost,
       m.fengzhuang, m.baozhuang, m.isfew
FROM gy_material m
