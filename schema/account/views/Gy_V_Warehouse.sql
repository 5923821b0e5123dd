-- The warehouses with the name of their department, as the warehouse file
-- lists and shows them. A warehouse without a department (or whose
-- department is gone) is listed with an empty department name.
SELECT w.*, COALESCE(d.DeptName, '') AS Deptname
FROM gy_warehouse w
LEFT JOIN Gy_Department d ON d.DeptCode = w.deptcode
