-- The purchase grids' quantity, price and amount columns whose checks refuse
-- a negative value take a typed or pasted minus, so that the check and its
-- message are reached. The client writes only widths, order and visibility
-- of these rows, so the type is set whatever the users did to those; a price
-- takes the signed decimal type with the account set's default price digits.
UPDATE Xt_Grid SET Text_Data_Type = 9 WHERE Text_Data_Type = 12 AND (
    (Grid_Code = 'Cg_InvoiceBill_Pt' AND ColIndex = '005') OR (Grid_Code = 'Cg_InvoiceBill_Zy' AND ColIndex = '006'));
UPDATE Xt_Grid SET Text_Data_Type = 8 WHERE Text_Data_Type IN (10, 11) AND (
    (Grid_Code = 'Cg_InvoiceBill_Pt' AND ColIndex = '007') OR (Grid_Code = 'Cg_InvoiceBill_Zy' AND ColIndex IN ('008', '010'))
    OR (Grid_Code = 'Cg_orderinput' AND ColIndex = '007') OR (Grid_Code IN ('Cg_GoodsInput', 'Cg_GoodsOutput') AND ColIndex = '008'));
UPDATE Xt_Grid SET Text_Data_Type = 5, Text_Int_Length = 11, Text_Deci_Length = 4
WHERE Text_Data_Type = 10 AND Text_Int_Length = 0 AND Text_Deci_Length = 0 AND (
    (Grid_Code = 'Cg_InvoiceBill_Pt' AND ColIndex = '006') OR (Grid_Code = 'Cg_InvoiceBill_Zy' AND ColIndex = '007')
    OR (Grid_Code = 'Cg_orderinput' AND ColIndex = '006') OR (Grid_Code IN ('Cg_GoodsInput', 'Cg_GoodsOutput') AND ColIndex = '007'));
-- Their records of what was installed no longer describe them: without one,
-- the installation rows that follow take a row over again when it equals
-- the corrected row, and leave one a user changed as it is. The key's two
-- codes are lower case and joined by a tab (the "_" before "=").
DELETE FROM Xt_InstalledRow WHERE TableName = 'Xt_Grid' AND (
    RowKey LIKE '=cg!_invoicebill!_pt_=005' ESCAPE '!' OR RowKey LIKE '=cg!_invoicebill!_pt_=006' ESCAPE '!'
    OR RowKey LIKE '=cg!_invoicebill!_pt_=007' ESCAPE '!' OR RowKey LIKE '=cg!_invoicebill!_zy_=006' ESCAPE '!'
    OR RowKey LIKE '=cg!_invoicebill!_zy_=007' ESCAPE '!' OR RowKey LIKE '=cg!_invoicebill!_zy_=008' ESCAPE '!'
    OR RowKey LIKE '=cg!_invoicebill!_zy_=010' ESCAPE '!' OR RowKey LIKE '=cg!_orderinput_=006' ESCAPE '!'
    OR RowKey LIKE '=cg!_orderinput_=007' ESCAPE '!' OR RowKey LIKE '=cg!_goodsinput_=007' ESCAPE '!'
    OR RowKey LIKE '=cg!_goodsinput_=008' ESCAPE '!' OR RowKey LIKE '=cg!_goodsoutput_=007' ESCAPE '!'
    OR RowKey LIKE '=cg!_goodsoutput_=008' ESCAPE '!');
-- The goods invoices saved before the latest costs had their record. The
-- program before set a material's cost from the goods invoice saved last,
-- whatever its id, so the invoice whose cost the material holds is taken as
-- the latest to have set it (of several that give it, the highest id), and
-- the material's other goods invoices as having set it before, in the order
-- of their ids: each replaced the cost of the one before it, the first 0, as
-- before any invoice. A material whose cost no invoice gives was typed since
-- and keeps it against all of them. An invoice's cost is that of its last
-- line of the material: its amount over its quantity in stock units ("* 1.0":
-- SQLite divides whole numbers as such).
WITH given AS (
    SELECT g.MNumber AS k, s.InvoiceMainID AS inv,
           ROUND(s.MoneyBb * g.PurInvCon2 * 1.0 / (s.Quantity * g.PurInvCon1), 8) AS cost,
           ROW_NUMBER() OVER (PARTITION BY g.MNumber, s.InvoiceMainID ORDER BY s.InvoiceSubID DESC) AS r
    FROM Cg_InvoiceSub s
    JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID
    JOIN gy_material g ON g.MNumber = s.Mnumber
    WHERE s.IsCharge = 0 AND COALESCE(m.InvoiceKind, 0) = 0 AND g.PurInvCon1 <> 0 AND g.PurInvCon2 <> 0
      AND s.Quantity <> 0),
setter AS (
    SELECT v.k, MAX(v.inv) AS inv
    FROM given v JOIN gy_material g ON g.MNumber = v.k
    WHERE v.r = 1 AND ROUND(g.newincost, 8) = v.cost
    GROUP BY v.k),
chain AS (
    SELECT v.k, v.inv, v.cost,
           ROW_NUMBER() OVER (PARTITION BY v.k ORDER BY CASE WHEN v.inv = t.inv THEN 1 ELSE 0 END, v.inv) AS pos
    FROM given v JOIN setter t ON t.k = v.k
    WHERE v.r = 1),
placed AS (
    SELECT k, inv, cost, pos, COALESCE(LAG(cost) OVER (PARTITION BY k ORDER BY pos), 0) AS replaced
    FROM chain)
INSERT INTO Cg_NewInCostSet (MNumber, InvoiceMainID, SetCost, ReplacedCost)
SELECT p.k, p.inv, p.cost, p.replaced
FROM placed p
WHERE NOT EXISTS (SELECT 1 FROM Cg_NewInCostSet x WHERE x.MNumber = p.k)
ORDER BY p.k, p.pos;
