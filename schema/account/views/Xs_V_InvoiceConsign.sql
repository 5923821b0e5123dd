-- One row per link of an invoice line to a delivery line, with the invoice,
-- the invoice line's prices, the delivery line's received and invoiced
-- quantities and the material: what the invoice's audit and the delivery
-- list read.
SELECT m.InvoiceBillMainID, m.InvoiceCode, m.Checker AS checker, m.InvalideMaker,
       m.cusCode AS cuscode, m.deptCode AS deptcode, m.personCode AS personcode,
       m.foreigncurrcode, m.exchrate, m.ConVertFlag, m.InvoiceType, m.ReturnFlag,
       l.LinkNo, l.InvoiceBillSubid, l.Quantity AS Inv_Quantity, l.Money, l.CapMoney,
       s.taxUnitPrice AS TaxUnitPrice, s.CapitalTaxUnitPrice AS capitalTaxUnitPrice,
       s.taxUnitPrice AS inv_TaxUnitPrice, s.unitPrice AS inv_UnitPrice,
       l.ConsignBillMainID, l.ConsignBillSubID AS consignbillsubid, l.ConsignCode AS consigncode,
       COALESCE(c.Recquantity, 0) AS RecQuantity, COALESCE(c.InvQuantity, 0) AS InvQuantity,
       l.warecode, COALESCE(g.MName, '') AS warename, COALESCE(g.model, '') AS model,
       COALESCE(g.saleunitname, '') AS saleunitname
FROM Xs_Invoice_Consign l
JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = l.InvoiceBillMainID
LEFT JOIN Xs_InvoiceBillSub s ON s.InvoiceBillMainID = l.InvoiceBillMainID
                             AND s.InvoiceBillSubID = l.InvoiceBillSubid
LEFT JOIN Xs_ConsignBillSub c ON c.ConsignBillMainID = l.ConsignBillMainID
                             AND c.ConsignBillSubID = l.ConsignBillSubID
LEFT JOIN gy_material g ON g.MNumber = l.warecode
