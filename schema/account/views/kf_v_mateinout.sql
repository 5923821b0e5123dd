-- The lines the material ledger counts: the issues and the costed material
-- receipts (a purchase, finished-goods or other receipt enters it only once
-- costed), with the columns of kf_v_inout.
-- depends: kf_v_inout
SELECT v.*
FROM kf_v_inout v
WHERE v.MateSide = 1
