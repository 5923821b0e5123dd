-- The warehouses each operator may use, with their names and closed flags:
-- the warehouse lists, queries and lookups keep an operator to these rows.
SELECT l.czybm, w.WhCode, w.WhName, w.EndDealFlagWh
FROM gy_whlimit l
JOIN gy_warehouse w ON w.WhCode = l.whcode
