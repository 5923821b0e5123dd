-- One row per purchase plan line with everything the plan window shows: the
-- header with its remark, the line with its own remark as SubRemark, the
-- names of the codes and the material's units. The plan window loads a plan
-- from it and the requirements plan list reads it, unreleased plans included.
SELECT m.PurPlanMainID, m.PurPlanNum, m.PurPlanDate, m.SupplierCode,
       m.DeptCode, m.PersonCode, m.Maker, m.Checker, m.transmitter, m.Remark,
       m.KjYear, m.Period, m.PurPlanType, m.SplitUniteFlag, m.SplitUniteNum,
       m.FinishFlag, m.PurPlanStyle, m.ExigenceFlag,
       s.PurPlanSubID, s.MNumber, s.Quantity, s.PlanArriveDate,
       s.ProcFactory, s.Buyer, s.Remark AS SubRemark,
       COALESCE(b.PersonName, '') AS BuyerName,
       COALESCE(sp.SupplierName, '') AS SupplierName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       g.MName, g.model AS Model, g.purunitname AS PurUnitName,
       g.primaryunitname AS PrimaryUnitName,
       g.pursortcode AS PurSortCode, COALESCE(ps.PurSortName, '') AS PurSortName
FROM Cg_PurPlanSub s
JOIN Cg_PurPlanMain m ON m.PurPlanMainID = s.PurPlanMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Person b ON b.PersonCode = s.Buyer
LEFT JOIN Cg_PurSort ps ON ps.PurSortCode = g.pursortcode
