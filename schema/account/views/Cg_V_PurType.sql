-- Every purchase type with the name of its receipt category; a type without
-- a category (or whose category is gone) is listed with an empty name, so
-- that the window reads back every row it saves.
SELECT t.PurTypeCode, t.PurTypeName, COALESCE(t.InOutClassCode, '') AS InOutClassCode,
       COALESCE(c.InOutClassName, '') AS InOutClassName
FROM Cg_PurType t
LEFT JOIN Gy_InOutClass c ON c.InOutClassCode = t.InOutClassCode
