-- One row per purchase plan line with its plan's header, the names of the
-- codes and the material's purchase and stock classes: the plan list, the
-- split and the merge read it, a purchase order filled from a plan reads all
-- rows of one plan, a return notice names only issued plans that were
-- neither split nor merged.
-- The plan execution reports read PurPlanMainID, PurPlanNum, PlanArriveDate,
-- KjYear, Period, PurSortCode, MNumber, MName, Model, PurUnitName, Quantity,
-- PersonCode, Buyer, ExigenceFlag, FinishFlag, PurPlanStyle, transmitter and
-- Checker; the fund budget besides them SplitUniteFlag and the material's
-- prices PlanPrice, ConsultCost and NewInCost; the feedback notes
-- PurPlanDate, DeptCode, DeptName, Buyer and BuyerName.
SELECT m.PurPlanMainID, m.PurPlanNum, m.PurPlanDate, m.SupplierCode,
       m.DeptCode, m.PersonCode, m.Maker, m.Checker, m.Remark,
       m.KjYear, m.Period, m.PurPlanType, m.SplitUniteFlag, m.transmitter,
       m.FinishFlag, m.PurPlanStyle, m.SplitUniteNum, m.ExigenceFlag,
       s.PurPlanSubID, s.MNumber, s.Quantity, s.PlanArriveDate,
       s.ProcFactory, s.Buyer,
       COALESCE(b.PersonName, '') AS BuyerName,
       COALESCE(sp.SupplierName, '') AS SupplierName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       g.MName, g.model AS Model, g.purunitname AS PurUnitName, g.cess AS Cess,
       g.pursortcode AS PurSortCode, COALESCE(ps.PurSortName, '') AS PurSortName,
       g.invsortcode AS InvSortCode,
       g.planprice AS PlanPrice, g.consultcost AS ConsultCost, g.newincost AS NewInCost
FROM Cg_PurPlanSub s
JOIN Cg_PurPlanMain m ON m.PurPlanMainID = s.PurPlanMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Person b ON b.PersonCode = s.Buyer
LEFT JOIN Cg_PurSort ps ON ps.PurSortCode = g.pursortcode
