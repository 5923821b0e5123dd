-- Goods plans against what was invoiced, by year, period, department and
-- material, for the goods plan execution report: the month rows (periods 1
-- to 12) of the goods plans (PlanKind 3) bring the plan amount (PlanMoney)
-- and quantity (PlanAmount) under their department and material; the lines
-- of audited, not voided sales invoices bring their amount with tax in the
-- standard currency (CapitalWhole) and their quantity (Quantity) under the
-- invoice's department, the line's material and the invoice's year and
-- period, red lines stored negative. A condition on the year, period,
-- department or material reaches both branches. The plans' year rows
-- (period 0) and the other kinds' rows are left out.
-- On PostgreSQL the lines are not summed per period first: that sum makes
-- the union two parts planned apart, sorts the year's lines on disk and
-- leaves the report's grouping to one process. Line by line, with the zeros
-- typed as the figures beside them, the union is one parallel scan and the
-- report's sums are taken in the workers. The codes are the master rows'
-- own (the same codes: every document code references its master row), so
-- that the report's groups are counted from the departments and materials
-- rather than guessed from the lines, and summed in memory instead of
-- sorted.
SELECT f.KjYear, f.Period, d.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       g.MNumber AS WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       f.PlanMoney, f.PlanAmount, f.CapitalWhole, f.Quantity
FROM (
    SELECT p.KjYear, p.Period, p.DeptCode, p.WareCode, p.PlanMoney, p.PlanAmount,
           CAST(0 AS numeric) AS CapitalWhole, CAST(0 AS numeric) AS Quantity
    FROM Xs_Plan p
    WHERE p.PlanKind = 3 AND p.Period BETWEEN 1 AND 12
    UNION ALL
    SELECT m.kjyear, m.period, m.deptCode, s.wareCode, CAST(0 AS numeric), CAST(0 AS numeric),
           COALESCE(s.capitalWhole, 0), COALESCE(s.quantity, 0)
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND m.InvalideMaker = ''
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
