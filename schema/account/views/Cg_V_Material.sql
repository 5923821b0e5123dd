-- The purchasing side's read of the material file: every column of a material
-- with the name of its purchase class (empty when it has none; the material
-- keeps its row). Purchase windows and analyses read MNumber, MName, Model,
-- PurUnitName and PurSortCode from it.
SELECT m.*,
       COALESCE(p.PurSortName, '') AS PurSortName
FROM gy_material m
LEFT JOIN Cg_PurSort p ON p.PurSortCode = m.pursortcode
