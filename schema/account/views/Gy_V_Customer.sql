-- The customers with the names of their coded references, one row per
-- customer also when a code is NULL or names nothing (the name is then
-- empty). The customer file reads its list and card here, the customer lookup
-- its salesperson scope (StopFlag, PersonCode), the platform its customers.
-- The area, department and salesperson names join in as their tables come.
SELECT c.*,
       '' AS AreaName,
       COALESCE(t.TradeName, '') AS TradeName,
       '' AS DeptName,
       '' AS PersonName
FROM Gy_Customer c
LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode
