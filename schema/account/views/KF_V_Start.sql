-- One row per line of an opening stock bill with its header repeated and
-- the names of its codes (empty when a code names nothing), the warehouse's
-- area management, the material's name, model, unit, class and its batch and
-- shelf-life flags, and the area's name in the bill's warehouse. The opening
-- stock window reads a bill through it, the list and the window's navigation
-- filter bills by its columns.
SELECT h.StartMainId, h.BillCode, h.BillNum, h.BillDate, h.Maker, h.RowVer, h.ChalkitupMan,
       h.WhCode, COALESCE(w.WhName, '') AS WhName, COALESCE(w.ishqgl, 0) AS ishqgl,
       h.SupplierCode, COALESCE(su.SupplierName, '') AS SupplierName,
       h.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       h.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       s.StartSubId, s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, COALESCE(g.ispcgl, 0) AS ispcgl,
       COALESCE(g.isbzqgl, 0) AS isbzqgl, g.invsortcode AS InvSortCode,
       s.MArea, COALESCE(a.MAreaName, '') AS MAreaName, s.BatchNum, s.Quan, s.Price, s.EMoney,
       s.InvalidDate, s.IssueQuan
FROM Kf_StartSub s
JOIN Kf_StartMain h ON h.StartMainId = s.StartMainId
LEFT JOIN gy_warehouse w ON w.WhCode = h.WhCode
LEFT JOIN Gy_Supplier su ON su.SupplierCode = h.SupplierCode
LEFT JOIN Gy_Department d ON d.DeptCode = h.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = h.PersonCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_MArea a ON a.WhCode = h.WhCode AND a.MArea = s.MArea
