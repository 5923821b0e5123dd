-- The suppliers with the names of their class, area and trade, one row per
-- supplier also when a code is NULL or names nothing (the name is then
-- empty): the supplier file reads every saved supplier back at once. The
-- account set keeps no chart of accounts, so the three account names are
-- empty and the accounts show as their codes.
SELECT s.*,
       COALESCE(k.SupplierSortName, '') AS suppliersortname,
       COALESCE(a.AreaName, '') AS areaname,
       COALESCE(t.TradeName, '') AS tradename,
       '' AS rpaccname,
       '' AS apaccname,
       '' AS ppaccname
FROM Gy_Supplier s
LEFT JOIN Gy_SupplierSort k ON k.SupplierSortCode = s.suppliersort
LEFT JOIN Cg_AreaSet a ON a.AreaCode = s.areacode
LEFT JOIN Cg_TradeSet t ON t.TradeCode = s.tradecode
