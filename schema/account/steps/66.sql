-- The sets the first record of the latest costs left short: it recorded a
-- material's goods invoices only where its cost was that of the invoice with
-- the highest id, while the program before set it from the invoice saved
-- last. Each material's goods invoices without a record of it are put under
-- its recorded settings, if any, as that record is made now: the invoice
-- whose cost the material held before its first recorded setting (that
-- setting's ReplacedCost) or, without one, holds now is the latest of them
-- (of several that give it, the highest id), the others below it in the
-- order of their ids, each having replaced the cost of the one before it,
-- the first 0. Where that cost is the one the invoice with the highest id
-- gives, the first record had taken the material, and it lost its records
-- since to a cost typed in the material window (which takes them out): it
-- keeps its cost against those invoices, as does a material whose cost no
-- invoice gives. SetID only orders the settings: those put under all others
-- take ids below every recorded one. An invoice's cost is that of its last
-- line of the material ("* 1.0": SQLite divides whole numbers as such).
WITH given AS (
    SELECT g.MNumber AS k, s.InvoiceMainID AS inv,
           ROUND(s.MoneyBb * g.PurInvCon2 * 1.0 / (s.Quantity * g.PurInvCon1), 8) AS cost,
           ROW_NUMBER() OVER (PARTITION BY g.MNumber, s.InvoiceMainID ORDER BY s.InvoiceSubID DESC) AS r
    FROM Cg_InvoiceSub s
    JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID
    JOIN gy_material g ON g.MNumber = s.Mnumber
    WHERE s.IsCharge = 0 AND COALESCE(m.InvoiceKind, 0) = 0 AND g.PurInvCon1 <> 0 AND g.PurInvCon2 <> 0
      AND s.Quantity <> 0),
loose AS (
    SELECT v.k, v.inv, v.cost, ROW_NUMBER() OVER (PARTITION BY v.k ORDER BY v.inv DESC) AS fromTop
    FROM given v
    WHERE v.r = 1
      AND NOT EXISTS (SELECT 1 FROM Cg_NewInCostSet x WHERE x.MNumber = v.k AND x.InvoiceMainID = v.inv)),
lowest AS (
    SELECT x.MNumber AS k, MIN(x.SetID) AS id FROM Cg_NewInCostSet x GROUP BY x.MNumber),
held AS (
    SELECT g.MNumber AS k, CASE WHEN w.k IS NULL THEN ROUND(g.newincost, 8) ELSE ROUND(b.ReplacedCost, 8) END AS cost
    FROM gy_material g
    LEFT JOIN lowest w ON w.k = g.MNumber
    LEFT JOIN Cg_NewInCostSet b ON b.SetID = w.id
    WHERE g.MNumber IN (SELECT l.k FROM loose l)),
setter AS (
    SELECT l.k, MAX(l.inv) AS inv
    FROM loose l JOIN held h ON h.k = l.k
    WHERE l.cost = h.cost
    GROUP BY l.k),
repaired AS (
    SELECT t.k, t.inv FROM setter t JOIN loose l ON l.k = t.k AND l.fromTop = 1
    WHERE l.inv <> t.inv),
chain AS (
    SELECT l.k, l.inv, l.cost,
           ROW_NUMBER() OVER (PARTITION BY l.k ORDER BY CASE WHEN l.inv = p.inv THEN 1 ELSE 0 END, l.inv) AS pos
    FROM loose l JOIN repaired p ON p.k = l.k),
placed AS (
    SELECT k, inv, cost, COALESCE(LAG(cost) OVER (PARTITION BY k ORDER BY pos), 0) AS replaced,
           ROW_NUMBER() OVER (ORDER BY k, pos) AS n, COUNT(*) OVER () AS total
    FROM chain)
INSERT INTO Cg_NewInCostSet (SetID, MNumber, InvoiceMainID, SetCost, ReplacedCost)
SELECT COALESCE((SELECT MIN(x.SetID) FROM Cg_NewInCostSet x), 1) - p.total - 1 + p.n, p.k, p.inv, p.cost, p.replaced
FROM placed p;
