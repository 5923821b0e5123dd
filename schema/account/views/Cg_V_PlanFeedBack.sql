-- One row per feedback note with the names of its department and buyer: the
-- feedback window lists and re-reads notes through it.
SELECT f.PlanFeedbackID, f.PlanFeedbackNum, f.PurPlanMainID, f.PurPlanNum,
       f.PlanDate, f.PlanDept, f.Buyer, f.FinishCircs, f.ExistIssue,
       f.SettleWay, f.PlanFeedbackDate, f.Remark,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName
FROM Cg_PlanFeedback f
LEFT JOIN Gy_Department d ON d.DeptCode = f.PlanDept
LEFT JOIN Gy_Person p ON p.PersonCode = f.Buyer
