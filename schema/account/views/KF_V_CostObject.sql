-- Every cost object with the name of its material; one without a material
-- (or whose material is gone) shows empty texts, so a row just saved can
-- always be read back.
SELECT c.CostObjectCode, c.CostObjectName,
       COALESCE(c.MNumber, '') AS MNumber,
       COALESCE(m.MName, '') AS MName
FROM KF_CostObject c
LEFT JOIN gy_material m ON m.MNumber = c.MNumber
