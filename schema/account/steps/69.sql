-- The invoice lines take their invoice's date, which the program now writes
-- with every line it saves, and the sales detail list's ordering indexes end
-- with it: those made before without it would only cost every save, and go
-- first, before the lines are rewritten.
DROP INDEX IF EXISTS ix_xs_invoicebillsub_deptcode_warecode_invoicecode_inv_af0c972a;
DROP INDEX IF EXISTS ix_xs_invoicebillsub_cuscode_warecode_invoicecode_invo_eac24190;
DROP INDEX IF EXISTS ix_xs_invoicebillsub_personcode_warecode_invoicecode_i_e1294102;
DROP INDEX IF EXISTS ix_xs_invoicebillsub_warecode_invoicecode_invoicebillm_f7407555;
UPDATE Xs_InvoiceBillSub SET
    InvoiceDate = (SELECT m.InvoiceDate FROM Xs_InvoiceBillMain m WHERE m.InvoiceBillMainID = Xs_InvoiceBillSub.InvoiceBillMainID);
