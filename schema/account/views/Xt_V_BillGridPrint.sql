-- Line-table print layouts of the documents, as the document printer reads
-- them (one row per layout row of xt_billgridprint).
SELECT Grid_Code, PrintGridCode, ColId, FixRows, PrintGridTop, PrintGridLeft, FixRowHeight,
       PrintDataRows, DataRowHeight, BillTitleLeft, BillTitleTop, BillTitlePrint, YnPrint,
       ColTitle1, ColTitle2, ColTitle3, PrintColWidth, ColAlignment, ColIndex, ColSum_flag
FROM xt_billgridprint
