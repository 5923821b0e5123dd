-- The report's ordering indexes of the delivery headers begin with the
-- customer, department, salesperson and warehouse codes and serve their
-- foreign keys; the single-column indexes made for those keys before would
-- only cost every delivery's save.
DROP INDEX IF EXISTS ix_xs_consignbillmain_cuscode;
DROP INDEX IF EXISTS ix_xs_consignbillmain_deptcode;
DROP INDEX IF EXISTS ix_xs_consignbillmain_personcode;
DROP INDEX IF EXISTS ix_xs_consignbillmain_storagecode;
