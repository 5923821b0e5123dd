-- One row per invoice line with its header's columns and the names behind
-- the codes (empty when a code names nothing): the invoice windows load
-- from it, the invoice lists and sales reports filter on it. The line's own
-- copies of its invoice's number, codes and date (the Line* columns) are
-- what the sales detail list orders and filters by, so that an index of the
-- lines gives its order and keeps to its range; the invoice's id is the
-- line's, which the same index holds.
SELECT s.InvoiceBillMainID, m.InvoiceType, m.ReturnFlag, m.InvoiceFlag, m.InvoiceDate,
       m.InvoiceCode, m.InvoiceCodeZy, m.kjyear, m.period, m.cusCode AS CusCode,
       COALESCE(c.CusName, '') AS cusname, COALESCE(c.DesAddress, '') AS DesAddress,
       COALESCE(c.TaxCode, '') AS TaxCode, COALESCE(c.AreaCode, '') AS AreaCode, COALESCE(c.Bank, '') AS Bank,
       COALESCE(c.BankAccount, '') AS BankAccount,
       m.SellTypeCode, COALESCE(st.SellTypeName, '') AS SellTypename,
       m.deptCode, COALESCE(d.DeptName, '') AS deptname,
       m.personCode, COALESCE(p.PersonName, '') AS personname,
       m.payCode, COALESCE(pc.PayName, '') AS payname,
       m.foreigncurrcode, COALESCE(fc.ForeignCurrName, '') AS foreigncurrname,
       m.exchrate, m.ConVertFlag, m.NowValueFor, m.NowValue, m.remark, m.maker,
       m.Checker AS checker, m.InvalideMaker, m.AccountOpt, m.ArBookFlag,
       m.ShouKuanCode, COALESCE(sk.SSName, '') AS ShouKuanName, m.RowVer,
       s.InvoiceBillSubID AS Invoicebillsubid, s.wareCode AS warecode,
       g.MName, g.model AS Model, g.saleunitname AS saleUnitName,
       s.quantity, s.taxUnitPrice, s.unitPrice, s.taxrate, s.InvoiceMoney, s.taxMoney,
       s.wholeMoney, s.DiscountMoney, s.remark AS remarksub,
       s.CapitalTaxUnitPrice, s.capitalUnitPrice AS CapitalUnitPrice, s.capitalTax AS CapitalTax,
       s.capitalWhole AS CapitalWhole, s.capitalDiscount AS CapitalDiscount,
       s.capitalMoney AS CapitalMoney,
       s.InvoiceCode AS LineInvoiceCode, s.deptCode AS LineDeptCode, s.cusCode AS LineCusCode,
       s.personCode AS LinePersonCode, s.InvoiceDate AS LineInvoiceDate
FROM Xs_InvoiceBillSub s
JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.payCode
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.foreigncurrcode
LEFT JOIN Gy_Settlement sk ON sk.SSCode = m.ShouKuanCode
