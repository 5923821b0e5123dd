-- One row per receipt: every column of the receipt and the names of the
-- codes it carries (empty when a code names nothing). The receipt window
-- loads from it; the receipt list, the receipt report and the write-off
-- window read and filter it.
SELECT r.ReturnMoneyID, r.ReturnMoneyCode, r.kjyear, r.period, r.ReturnDate,
       r.RmtCode, r.cusCode, r.SsCode, r.deptCode, r.personCode, r.bank,
       r.bankaccount, r.Processor, r.foreigncurrcode, r.exchrate, r.ReturnMoney,
       r.ConVertFlag, r.CapitalReturnMoney, r.CapitalRemainMoney, r.billno,
       r.signer, r.signdate, r.remark, r.maker, r.makerdate, r.Checker,
       r.checkerdate, r.RowVer,
       COALESCE(t.RMTname, '') AS RmtName,
       COALESCE(c.CusName, '') AS cusName,
       COALESCE(s.SSName, '') AS SsName,
       COALESCE(d.DeptName, '') AS deptName,
       COALESCE(p.PersonName, '') AS personName,
       COALESCE(f.ForeignCurrName, '') AS foreigncurrname
FROM Xs_ReturnMoney r
LEFT JOIN Xs_ReturnMoneyType t ON t.RMTCode = r.RmtCode
LEFT JOIN Gy_Customer c ON c.CusCode = r.cusCode
LEFT JOIN Gy_Settlement s ON s.SSCode = r.SsCode
LEFT JOIN Gy_Department d ON d.DeptCode = r.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = r.personCode
LEFT JOIN Gy_ForeignCurrency f ON f.ForeignCurrCode = r.foreigncurrcode
