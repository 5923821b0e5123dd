-- The invoice lines take their invoice's department, customer and salesperson
-- codes, which the program now writes with every line it saves, and the
-- invoice's number where a line was stored without it. The ordering index
-- of the goods begins with the goods code and serves its foreign key; the
-- single-column index made for that key before would only cost every save.
UPDATE Xs_InvoiceBillSub SET
    deptCode = (SELECT m.deptCode FROM Xs_InvoiceBillMain m WHERE m.InvoiceBillMainID = Xs_InvoiceBillSub.InvoiceBillMainID),
    cusCode = (SELECT m.cusCode FROM Xs_InvoiceBillMain m WHERE m.InvoiceBillMainID = Xs_InvoiceBillSub.InvoiceBillMainID),
    personCode = (SELECT m.personCode FROM Xs_InvoiceBillMain m WHERE m.InvoiceBillMainID = Xs_InvoiceBillSub.InvoiceBillMainID),
    InvoiceCode = (SELECT m.InvoiceCode FROM Xs_InvoiceBillMain m WHERE m.InvoiceBillMainID = Xs_InvoiceBillSub.InvoiceBillMainID);
DROP INDEX IF EXISTS ix_xs_invoicebillsub_warecode;
