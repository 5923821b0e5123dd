-- One row per quotation line with its header's columns and the names of the
-- codes. Sales orders and contracts copy audited, open quotations from it.
-- A code that names nothing leaves its name empty.
-- The customer platform reads its quotation panes here too (CusCode, the
-- seen marks and the allocation columns).
SELECT m.QuotationMainId, m.QuotationCode, m.QuotationDate, m.KjYear,
       m.Period, m.CusCode, m.SellTypeCode, m.DeptCode, m.PersonCode,
       m.ForeignCurrCode, m.exchrate, m.ConVertFlag, m.ConsignAddress,
       m.PayCode, m.TransferWayCode, m.ContactPerson, m.ContactType, m.Remark,
       m.Maker, m.Checker, m.Closer, m.CloseCause,
       s.QuotationSubId, s.WareCode, s.Quantity, s.TaxUnitPrice, s.TaxMoney,
       s.TaxRate, s.WholeMoney, s.UnitPrice, s.QuotationMoney, s.PrepareDate,
       s.Remark AS Remarksub, s.ConsultCost, s.pinpai, s.fengzhuang, s.batch,
       s.baozhuang, s.CusPN, s.MiaoShu, s.capitalTaxUnitPrice,
       s.capitalUnitPrice, s.capitalTax, s.capitalWholeMoney, s.capitalMoney,
       s.changqi, s.haiwai, s.jiliao, s.cdown, s.youdingdan, s.youbaojia,
       s.guanbi, s.xs_ck, s.cg_ck, s.caigou, s.fenpeizhe, s.fenpeiDate,
       c.CusName, st.SellTypeName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       fc.ForeignCurrName,
       COALESCE(pc.PayName, '') AS PayName,
       COALESCE(tw.TransferWayName, '') AS TransferWayName,
       g.MName, g.model AS Model, g.saleunitname AS SaleUnitName
FROM XS_QuotationSub s
JOIN XS_QuotationMain m ON m.QuotationMainId = s.QuotationMainId
LEFT JOIN Gy_Customer c ON c.CusCode = m.CusCode
LEFT JOIN gy_material g ON g.MNumber = s.WareCode
LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.ForeignCurrCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.PayCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
