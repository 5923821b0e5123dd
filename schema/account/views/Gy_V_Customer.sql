-- The customers with the names of their coded references, one row per
-- customer also when a code is NULL or names nothing (the name is then
-- empty). The customer file reads its list and card here, the customer lookup
-- its salesperson scope (StopFlag, PersonCode), the platform its customers.
SELECT c.*,
       COALESCE(a.AreaName, '') AS AreaName,
       COALESCE(t.TradeName, '') AS TradeName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName
FROM Gy_Customer c
LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode
LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode
LEFT JOIN Gy_Department d ON d.DeptCode = c.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = c.PersonCode
