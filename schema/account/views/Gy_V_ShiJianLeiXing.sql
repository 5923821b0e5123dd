-- Customer events with the names of their type and customer, for the event
-- list of the customer platform and the event entry. Outer joins, so that an
-- event keeps its row while its type or customer is missing.
SELECT e.ShiJianId, e.SJ_Date, e.ShiJianCode, e.KaiShiTime, e.JieShuTime, e.CusCode, e.LianXiRen,
       e.ShiJianNeiRong, e.JianDangRen, e.Tel, e.E_Mail,
       t.ShiJianName, c.CusName
FROM Xs_Sjgz e
LEFT JOIN Gy_ShiJianLeiXing t ON t.ShiJianCode = e.ShiJianCode
LEFT JOIN Gy_Customer c ON c.CusCode = e.CusCode
