-- The staff with their department's name, for the staff window's list, the
-- shown row and the saved row read back. A staff member without a department
-- (or whose department is gone) is listed too, with an empty department name.
SELECT p.PersonCode, p.PersonName, p.DeptCode, p.PersonProp, COALESCE(d.DeptName, '') AS DeptName
FROM Gy_Person p
LEFT JOIN Gy_Department d ON d.DeptCode = p.DeptCode
