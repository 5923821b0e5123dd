-- One row per sales contract line with its header's columns and the names of
-- the codes. Sales orders copy audited, open contracts from it. A code that
-- names nothing leaves its name empty.
SELECT m.ContractMainId, m.RowVer, m.KjYear, m.Period, m.ContractCode, m.ContractDate,
       m.QuotationMainID, m.QuotationCode, m.CusCode, m.SellTypeCode,
       m.DeptCode, m.PersonCode, m.ForeignCurrCode, m.exchrate, m.ConVertFlag,
       m.ContractTypeCode,
       m.BuyerSigner, m.SellerSigner, m.SignAddress, m.ConsignAddress,
       m.PayCode, m.TransferWayCode, m.Ernest, m.FinishDate, m.Remark,
       m.Maker, m.Checker, m.Closer, m.CloseDate,
       s.ContractSubId, s.WareCode, s.Quantity, s.TaxUnitPrice, s.TaxMoney,
       s.TaxRate, s.WholeMoney, s.UnitPrice, s.ContractMoney, s.PrepareDate,
       s.Remark AS Remarksub, s.capitalTaxUnitPrice, s.capitalUnitPrice,
       s.capitalTax, s.capitalWholeMoney, s.capitalMoney,
       c.CusName, st.SellTypeName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       fc.ForeignCurrName,
       COALESCE(ct.ContractTypeName, '') AS ContractTypeName,
       COALESCE(pc.PayName, '') AS PayName,
       COALESCE(tw.TransferWayName, '') AS TransferWayName,
       g.MName, g.model AS Model, g.saleunitname AS SaleUnitName
FROM XS_ContractSub s
JOIN XS_ContractMain m ON m.ContractMainId = s.ContractMainId
LEFT JOIN Gy_Customer c ON c.CusCode = m.CusCode
LEFT JOIN gy_material g ON g.MNumber = s.WareCode
LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.ForeignCurrCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.PayCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Xs_ContractType ct ON ct.ContractTypeCode = m.ContractTypeCode
