-- Every storage area with the name of its warehouse, as the area window
-- lists and shows them.
SELECT a.MArea, a.MAreaName, a.WhCode,
       COALESCE(a.ParentCode, '') AS ParentCode,
       a.CodeLevel, a.EndFlag,
       COALESCE(w.WhName, '') AS WhName
FROM KF_MArea a
LEFT JOIN gy_warehouse w ON w.WhCode = a.WhCode
