-- One row per goods row of a write-off, paired with the receipt row of the
-- same write-off: the delivery (Cbillid) against the receipt (Mbillid).
SELECT g.billid AS Cbillid, g.ConsignBillSubID, g.warecode, g.MoneyWareCode,
       r.billid AS Mbillid, g.CapitalUsedMoney
FROM Xs_MoneyWare g
JOIN Xs_MoneyWare r ON r.MoneyWareCode = g.MoneyWareCode AND r.billtype = 0
WHERE g.billtype = 1
