-- Every customer with each of its contacts (contacts of owner kind 1), one
-- row per customer and contact; a customer without contacts has one row
-- whose contact columns are NULL, so an export of customers with their
-- contacts leaves no customer out. linkmanName is the contact's two name
-- parts joined: the contact name a document stores for its customer.
-- depends: Gy_V_Customer
SELECT v.*,
       l.ID AS linkmanID, l.linkmanName, l.linkmanName1, l.linkmanName2, l.xingbie, l.zhize, l.zhiwu,
       l.shengri, l.Model, l.E_mail, l.tel, l.fenji, l.zhuzai_tel, l.dizhi, l.MSN, l.AOL, l.QQ,
       l.YaHoo, l.beizhu, l.qita, l.zhongwen
FROM Gy_V_Customer v
LEFT JOIN Gy_linkman l ON l.mokuai = 1 AND l.linkmanCode = v.CusCode
