-- The goods invoices saved before the latest costs had their record: each
-- material whose cost is still the one its latest goods invoice (the highest
-- id) gives gets its goods invoices in the order of their ids, each having
-- replaced the cost of the one before it, the first 0, as before any invoice;
-- a material whose cost was typed since keeps it against all of them. An
-- invoice's cost is that of its last line of the material: its amount over its
-- quantity in stock units ("* 1.0": SQLite divides whole numbers as such).
WITH given AS (
    SELECT g.MNumber AS k, s.InvoiceMainID AS inv,
           ROUND(s.MoneyBb * g.PurInvCon2 * 1.0 / (s.Quantity * g.PurInvCon1), 8) AS cost,
           ROW_NUMBER() OVER (PARTITION BY g.MNumber, s.InvoiceMainID ORDER BY s.InvoiceSubID DESC) AS r
    FROM Cg_InvoiceSub s
    JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID
    JOIN gy_material g ON g.MNumber = s.Mnumber
    WHERE s.IsCharge = 0 AND COALESCE(m.InvoiceKind, 0) = 0 AND g.PurInvCon1 <> 0 AND g.PurInvCon2 <> 0
      AND s.Quantity <> 0),
chain AS (
    SELECT k, inv, cost, COALESCE(LAG(cost) OVER (PARTITION BY k ORDER BY inv), 0) AS replaced,
           ROW_NUMBER() OVER (PARTITION BY k ORDER BY inv DESC) AS fromTop
    FROM given WHERE r = 1)
INSERT INTO Cg_NewInCostSet (MNumber, InvoiceMainID, SetCost, ReplacedCost)
SELECT c.k, c.inv, c.cost, c.replaced
FROM chain c
JOIN chain t ON t.k = c.k AND t.fromTop = 1
JOIN gy_material g ON g.MNumber = c.k
WHERE ROUND(g.newincost, 8) = t.cost
  AND NOT EXISTS (SELECT 1 FROM Cg_NewInCostSet x WHERE x.MNumber = c.k)
ORDER BY c.k, c.inv;
