-- Goods plans against what was invoiced, one row per plan month or invoice
-- line, for the goods plan execution report: the month rows (periods 1 to
-- 12) of the goods plans (PlanKind 3) bring the plan amount (PlanMoney) and
-- quantity (PlanAmount) under their department and material, every line of
-- an audited, not voided sales invoice its amount with tax in the standard
-- currency (CapitalWhole) and its quantity (Quantity) under the invoice's
-- department, the line's material and the invoice's year and period; red
-- lines are stored negative. The plans' year rows (period 0) and the other
-- kinds' rows are left out.
SELECT f.KjYear, f.Period, f.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       f.WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       f.PlanMoney, f.PlanAmount, f.CapitalWhole, f.Quantity
FROM (
    SELECT p.KjYear, p.Period, p.DeptCode, p.WareCode, p.PlanMoney, p.PlanAmount,
           0 AS CapitalWhole, 0 AS Quantity
    FROM Xs_Plan p
    WHERE p.PlanKind = 3 AND p.Period BETWEEN 1 AND 12
    UNION ALL
    SELECT m.kjyear, m.period, m.deptCode, s.wareCode, 0, 0,
           COALESCE(s.capitalWhole, 0), COALESCE(s.quantity, 0)
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
