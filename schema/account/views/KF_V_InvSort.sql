-- Each material with the name of its stock class ('' when it has none).
SELECT g.MNumber, COALESCE(k.InvSortName, '') AS InvSortName
FROM gy_material g
LEFT JOIN Kf_InvSort k ON k.InvSortCode = g.invsortcode
