-- Customer plans against what was invoiced, one row per plan month or
-- invoice line, for the customer plan execution report: the month rows
-- (periods 1 to 12) of the customer plans (PlanKind 2) bring the plan amount
-- (PlanMoney) and the sales quota (PlanMoneyMin) under their department and
-- customer, every line of an audited, not voided sales invoice its amount
-- with tax in the standard currency (NowValue) under the invoice's
-- department, customer, year and period; red lines are stored negative.
-- The plans' year rows (period 0) and the other kinds' rows are left out.
SELECT f.KjYear, f.Period, f.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       f.CusCode, COALESCE(c.CusName, '') AS CusName,
       f.PlanMoney, f.PlanMoneyMin, f.NowValue
FROM (
    SELECT p.KjYear, p.Period, p.DeptCode, p.CusCode, p.PlanMoney, p.PlanMoneyMin, 0 AS NowValue
    FROM Xs_Plan p
    WHERE p.PlanKind = 2 AND p.Period BETWEEN 1 AND 12
    UNION ALL
    SELECT m.kjyear, m.period, m.deptCode, m.cusCode, 0, 0, COALESCE(s.capitalWhole, 0)
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN Gy_Customer c ON c.CusCode = f.CusCode
