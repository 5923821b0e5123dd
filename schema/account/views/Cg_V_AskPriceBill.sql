-- One row per request-for-quotation line: every column of the line and of
-- its request, the names of the header's codes (empty when a code names
-- nothing or is NULL), and of the line's material its name, model, purchase
-- unit, purchase class and reference cost. The request window loads a request
-- from it, the request list filters on it, and the comparison of quotations
-- reads the class (PurSortCode) and the reference cost (ConsultCost).
SELECT m.AskPriceMainID, m.AskPriceNum, m.AskPriceDate, m.SupplierCode,
       m.DeptCode, m.PersonCode, m.PayCode, m.TransferWayCode,
       m.ArriveAddress, m.Remark, m.Maker, m.lianxiren, m.ForeignCurrName,
       m.RowVer,
       s.AskPriceSubID, s.MNumber, s.Quantity, s.TaxMoney, s.Price,
       s.GiveDate, s.AvailPeriod, s.Consent, s.pinpai, s.fengzhuang,
       s.baozhuang, s.batch, s.huoqi,
       COALESCE(sp.SupplierName, '') AS SupplierName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       COALESCE(pc.PayName, '') AS PayName,
       COALESCE(tw.TransferWayName, '') AS TransferWayName,
       g.MName, g.model AS Model, g.purunitname AS PurUnitName,
       g.pursortcode AS PurSortCode, g.consultcost AS ConsultCost
FROM Cg_AskPriceSub s
JOIN Cg_AskPriceMain m ON m.AskPriceMainID = s.AskPriceMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.PayCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
