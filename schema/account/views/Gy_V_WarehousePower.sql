-- The warehouse rights with the operators' and the warehouses' names, as the
-- two rights windows read them.
SELECT l.whcode, l.czybm, c.czymc, w.WhName
FROM gy_whlimit l
JOIN Gy_Czygl c ON c.czybm = l.czybm
JOIN gy_warehouse w ON w.WhCode = l.whcode
