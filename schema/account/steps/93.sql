-- The sales month-end close marks the deliveries, returns and invoices of
-- the period it closes (AccountOpt, "2024-04"); closes made before it did so
-- left theirs unmarked. Those of every period that stands closed for sales
-- get the mark now, so that the doors keyed on it (the unaudits, the void,
-- the opening deliveries' entry) hold there as after a close.
UPDATE Xs_ConsignBillMain SET AccountOpt = CAST(kjyear AS TEXT) || '-' || substr(CAST(100 + period AS TEXT), 2), RowVer = RowVer + 1
WHERE AccountOpt = '' AND EXISTS (SELECT 1 FROM gy_kjrlb k WHERE k.KjYear = Xs_ConsignBillMain.kjyear AND k.Period = Xs_ConsignBillMain.period AND k.xsjzbz <> 0);
UPDATE Xs_InvoiceBillMain SET AccountOpt = CAST(kjyear AS TEXT) || '-' || substr(CAST(100 + period AS TEXT), 2), RowVer = RowVer + 1
WHERE AccountOpt = '' AND EXISTS (SELECT 1 FROM gy_kjrlb k WHERE k.KjYear = Xs_InvoiceBillMain.kjyear AND k.Period = Xs_InvoiceBillMain.period AND k.xsjzbz <> 0);
