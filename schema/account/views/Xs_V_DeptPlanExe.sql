-- Department plans against what was invoiced, one row per plan month or
-- invoice line, for the department plan execution report: the month rows
-- (periods 1 to 12) of the department plans (PlanKind 1) bring the plan
-- amount (PlanMoney) and the quota (PlanMoneyMin), every line of an audited,
-- not voided sales invoice of the four kinds brings its amount with tax in
-- the standard currency (NowValue) under the invoice's department, year and
-- period; a red invoice's lines are stored negative and so take their amount
-- back. The plans' year rows (period 0) are left out, so that a year without
-- a month range sums each month once, and so are the other kinds' rows.
SELECT f.KjYear, f.Period, f.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       f.PlanMoney, f.PlanMoneyMin, f.NowValue
FROM (
    SELECT p.KjYear, p.Period, p.DeptCode, p.PlanMoney, p.PlanMoneyMin, 0 AS NowValue
    FROM Xs_Plan p
    WHERE p.PlanKind = 1 AND p.Period BETWEEN 1 AND 12
    UNION ALL
    SELECT m.kjyear, m.period, m.deptCode, 0, 0, COALESCE(s.capitalWhole, 0)
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
