-- The receipt flag is a yes/no that lists compare as one: a value other
-- than 0 and 1 left by an older program reads as a receipt entered.
UPDATE Xs_ConsignBillMain SET ReceiveFlag = 1 WHERE ReceiveFlag <> 0 AND ReceiveFlag <> 1;
