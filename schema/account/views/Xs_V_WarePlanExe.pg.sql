-- Goods plans against what was invoiced, by year, period, department and
-- material, for the goods plan execution report: the month rows (periods 1
-- to 12) of the goods plans (PlanKind 3) bring the plan amount (PlanMoney)
-- and quantity (PlanAmount) under their department and material; the lines
-- of audited, not voided sales invoices bring their amount with tax in the
-- standard currency (CapitalWhole) and their quantity (Quantity) under the
-- invoice's department, the line's material and the invoice's year and
-- period, red lines stored negative. The lines are summed per period before
-- the names are joined, so that a year's report names thousands of rows
-- rather than a million; a condition on the year, period, department or
-- material still reaches both branches. The plans' year rows (period 0) and
-- the other kinds' rows are left out.
-- PostgreSQL sums the lines by the codes' text: sorting or hashing the
-- case-blind code type costs a case fold per comparison, the plain text of
-- a C-collated database none. Codes that differ only in case come out as
-- two rows here and meet again in the report's grouping, which is
-- case-blind.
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
    SELECT m.kjyear, m.period, CAST(CAST(m.deptCode AS text) AS citext), CAST(CAST(s.wareCode AS text) AS citext),
           0, 0, SUM(COALESCE(s.capitalWhole, 0)), SUM(COALESCE(s.quantity, 0))
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND m.InvalideMaker = ''
    GROUP BY m.kjyear, m.period, CAST(m.deptCode AS text), CAST(s.wareCode AS text)
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
