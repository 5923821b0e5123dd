-- Delivery and return lines take their document's date, which the program
-- now writes with every line it saves: the delivery execution report reads
-- one year's lines by it.
UPDATE Xs_ConsignBillSub SET
    ConsignDate = (SELECT m.ConsignDate FROM Xs_ConsignBillMain m WHERE m.ConsignBillMainID = Xs_ConsignBillSub.ConsignBillMainID);
