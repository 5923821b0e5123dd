-- One row per requisition line (bill code 1209), the header columns repeated
-- on each line, with the names of the codes (empty when a code names
-- nothing). The requisition window loads from it and its list filters on it;
-- the material issue fills its lines from it: the warehouse's area
-- management and price mode, the material's batch and shelf-life flags and
-- plan price, and OpenQuan, what the line still waits for (rounded at the
-- quantity's 6 decimals: SQLite subtracts in binary floating point).
SELECT m.IssueMainId, m.BillCode, m.BillNum, m.BillDate, m.Kjyear, m.Period,
       m.Whcode AS WhCode, COALESCE(w.WhName, '') AS WhName,
       m.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       m.IssueUse, COALESCE(u.IssueUseName, '') AS IssueUseName,
       m.PersonCode, COALESCE(p.PersonName, '') AS PersonName,
       m.Remark, m.Maker, m.Checker, m.ChalkItupMan, m.mrpflag, m.RowVer,
       COALESCE(w.pricemode, '') AS PriceMode, COALESCE(w.ishqgl, 0) AS ishqgl,
       s.IssueSubId, s.MNumber, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.invsortcode AS InvSortCode,
       COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl,
       COALESCE(g.planprice, 0) AS planprice,
       s.IssueQuan, s.factIssueQuan,
       CASE WHEN s.IssueQuan > s.factIssueQuan THEN ROUND(s.IssueQuan - s.factIssueQuan, 6) ELSE 0 END AS OpenQuan,
       s.Price, s.IssueMoney,
       s.CostobjectCode AS CostObjectCode, COALESCE(c.CostObjectName, '') AS CostObjectName,
       s.ProjectCode, COALESCE(j.ProjectName, '') AS ProjectName
FROM Kf_IssueSub s
JOIN Kf_IssueMain m ON m.IssueMainId = s.IssueMainId
LEFT JOIN gy_warehouse w ON w.WhCode = m.Whcode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN KF_IssueUse u ON u.IssueUse = m.IssueUse
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN KF_CostObject c ON c.CostObjectCode = s.CostobjectCode
LEFT JOIN KF_Project j ON j.ProjectCode = s.ProjectCode
