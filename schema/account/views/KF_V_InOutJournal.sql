-- The lines of the warehouse documents as the stock journal lists them: one
-- row per line of kf_v_inout, with all its columns. A list of documents that
-- shows their customer, which a salesperson reads within his customers;
-- kf_v_inout itself is the stock's movements, which the summaries and
-- ledgers add up over every customer, so that a balance is the warehouse's.
-- depends: kf_v_inout
SELECT v.*
FROM kf_v_inout v
