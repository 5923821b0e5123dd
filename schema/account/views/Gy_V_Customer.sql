-- The customers as the lookups and the customer lists read them. The
-- salesperson scope of the customer lookup selects by StopFlag and PersonCode.
-- The names of the coded references join in as their tables come.
SELECT c.*
FROM Gy_Customer c
