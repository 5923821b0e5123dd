-- Every supplier with each of its contacts (contacts of owner kind 2), one
-- row per supplier and contact; a supplier without contacts has one row whose
-- contact columns are NULL. linkmanName is the contact's two name parts
-- joined: the contact name a purchase document stores for its supplier.
-- depends: Gy_V_Supplier
SELECT v.*,
       l.ID AS linkmanID, l.linkmanName, l.linkmanName1, l.linkmanName2, l.xingbie, l.zhize, l.zhiwu,
       l.shengri, l.Model, l.E_mail, l.tel, l.fenji, l.zhuzai_tel, l.dizhi, l.MSN, l.AOL, l.QQ,
       l.YaHoo, l.beizhu, l.qita, l.zhongwen
FROM Gy_V_Supplier v
LEFT JOIN Gy_linkman l ON l.mokuai = 2 AND l.linkmanCode = v.SupplierCode
