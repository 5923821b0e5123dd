-- A cash sale settles a delivery line once all the customer received of it
-- is invoiced, by quantity, and pays its delivery once every line is settled.
-- Under the earlier rule a line was settled only when the money received
-- reached its amount, which money received at another day's rate, or in
-- three thirds rounded, never does; and a cash sale's line is never offered
-- to a write-off, so such lines stayed open for good. They are settled once
-- from the stored rows, each marked on the links of the latest audited cash
-- invoice that names it (as that invoice's audit would have marked it), so
-- that taking that invoice back opens the line and its delivery again.
UPDATE Xs_Invoice_Consign SET SettleSet = 1
WHERE SettleSet = 0
  AND InvoiceBillMainID = (SELECT MAX(l.InvoiceBillMainID) FROM Xs_Invoice_Consign l
                           JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = l.InvoiceBillMainID
                           WHERE l.ConsignBillMainID = Xs_Invoice_Consign.ConsignBillMainID
                             AND l.ConsignBillSubID = Xs_Invoice_Consign.ConsignBillSubID
                             AND m.InvoiceFlag = 0 AND m.Checker <> '' AND m.InvalideMaker = '')
  AND EXISTS (SELECT 1 FROM Xs_ConsignBillSub s
              WHERE s.ConsignBillMainID = Xs_Invoice_Consign.ConsignBillMainID
                AND s.ConsignBillSubID = Xs_Invoice_Consign.ConsignBillSubID
                AND s.settleallflag = 0
                AND ROUND(ABS(COALESCE(s.InvQuantity, 0)), 6) >= ROUND(ABS(COALESCE(s.Recquantity, 0)), 6));
UPDATE Xs_ConsignBillSub SET settleallflag = 1
WHERE settleallflag = 0
  AND EXISTS (SELECT 1 FROM Xs_Invoice_Consign l
              WHERE l.ConsignBillMainID = Xs_ConsignBillSub.ConsignBillMainID
                AND l.ConsignBillSubID = Xs_ConsignBillSub.ConsignBillSubID AND l.SettleSet = 1);
UPDATE Xs_Invoice_Consign SET PaidSet = 1
WHERE PaidSet = 0 AND SettleSet = 1
  AND EXISTS (SELECT 1 FROM Xs_ConsignBillMain m
              WHERE m.ConsignBillMainID = Xs_Invoice_Consign.ConsignBillMainID AND m.returnmoneyflag = 0)
  AND NOT EXISTS (SELECT 1 FROM Xs_ConsignBillSub s
                  WHERE s.ConsignBillMainID = Xs_Invoice_Consign.ConsignBillMainID AND s.settleallflag = 0);
UPDATE Xs_ConsignBillMain SET returnmoneyflag = 1
WHERE returnmoneyflag = 0
  AND ConsignBillMainID IN (SELECT l.ConsignBillMainID FROM Xs_Invoice_Consign l WHERE l.PaidSet = 1);
