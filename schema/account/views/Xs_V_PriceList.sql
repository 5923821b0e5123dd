-- The customer price list with the names its window shows beside the codes:
-- the customer's name and the material's name, model and sales unit. Outer
-- joins keep a row listed whatever becomes of the names, so that it can
-- still be corrected or deleted.
SELECT p.PriceListId, p.CusCode, p.WareCode, p.Quantity, p.CapitalUnitTaxPrice, p.PriceDate,
       c.CusName, m.MName, m.model AS Model, m.saleunitname AS SaleUnitName
FROM Xs_PriceList p
LEFT JOIN Gy_Customer c ON c.CusCode = p.CusCode
LEFT JOIN gy_material m ON m.MNumber = p.WareCode
