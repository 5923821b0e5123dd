-- One row per line of a material issue (bill code 1204) with its header and
-- the names of its codes, for its window, list and navigation: the common
-- warehouse line plus the requisition the issue was filled from, the use it
-- serves, and each line's requested quantity and the cost object and
-- project it is charged to (empty names when a code names nothing).
-- depends: KF_V_InOutLine
SELECT v.*, m.IssueID, COALESCE(m.IssueNum, '') AS IssueNum,
       m.IssueUse, COALESCE(u.IssueUseName, '') AS IssueUseName,
       s.QuanIssue, s.CostObjectCode, COALESCE(c.CostObjectName, '') AS CostObjectName,
       s.ProjectCode, COALESCE(p.ProjectName, '') AS ProjectName
FROM KF_V_InOutLine v
JOIN Gy_InOutMain m ON m.InOutMainID = v.InOutMainID
JOIN Gy_InoutSub s ON s.InOutMainID = v.InOutMainID AND s.InOutSubID = v.InOutSubID
LEFT JOIN KF_IssueUse u ON u.IssueUse = m.IssueUse
LEFT JOIN KF_CostObject c ON c.CostObjectCode = s.CostObjectCode
LEFT JOIN KF_Project p ON p.ProjectCode = s.ProjectCode
WHERE v.BillCode = '1204'
