-- Header-field print layouts of the documents, as the document printers read
-- them (one row per field of xt_billtextprint).
SELECT Text_Group_Code, PrintTextCode, Text_Index, YnPrint, printLabelLeft, PrintTop, Text_Name,
       PrintLeft
FROM xt_billtextprint
