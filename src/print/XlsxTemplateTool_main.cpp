// Writes the spreadsheet templates that the document prints fill, into the
// folder given as the only argument (the program's folder). The layout of
// each template is the table of cells below; the prints address cells by
// row and column, so a cell the print fills must stay where it is here.
//
//   lanyue-xlsx-templates <folder>

#include <xlsxwriter.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

enum Style {
    Plain,
    Title,      // large, bold, centred
    Subtitle,   // bold, centred
    Small,      // small, centred
    Label,      // bold
    Head,       // bold, centred, boxed, grey
    LineText,   // boxed text of a line row
    LineQty,    // boxed whole number
    LinePrice,  // boxed price, 2 to 4 decimals
    LineAmount, // boxed amount, 2 decimals
    TotalLabel, // bold, right-aligned
    Total,      // bold amount, boxed
    Wrap,       // wrapped text
};

struct Cell {
    const char *ref;   // top left cell, "A1"
    const char *merge; // bottom right cell of a merged range, or nullptr
    Style style;
    const char *text;  // "" writes an empty cell that keeps the style
};

struct Sheet {
    const char *file;
    std::vector<double> widths; // columns A, B, ...
    std::vector<Cell> cells;
    int lastRow;                // print area ends here
    int lastCol;
    const char *sheetName = "Sheet1";
};

// "A1" -> row 0, column 0
void parse(const char *ref, lxw_row_t *row, lxw_col_t *col)
{
    lxw_col_t c = 0;
    const char *p = ref;
    while (*p >= 'A' && *p <= 'Z')
        c = lxw_col_t(c * 26 + (*p++ - 'A' + 1));
    *col = lxw_col_t(c - 1);
    *row = lxw_row_t(std::stoi(p) - 1);
}

// A column of a template's line table: its span ("A:C", or "H" for one
// column), the style of its line cells and its two heading texts.
struct TableColumn {
    const char *span;
    Style line;
    const char *heading[2];
};

// The line table from `headRow`: two heading rows, then four line rows with
// the same column spans.
std::vector<Cell> lineTable(int headRow, const std::vector<TableColumn> &columns)
{
    // Kept in static storage: the cells point at these strings.
    static std::deque<std::string> keep;
    std::vector<Cell> out;
    for (int i = 0; i < 6; ++i) {
        const int row = headRow + i;
        for (const TableColumn &col : columns) {
            const std::string span = col.span;
            const auto colon = span.find(':');
            keep.push_back(span.substr(0, colon) + std::to_string(row));
            const char *first = keep.back().c_str();
            const char *last = nullptr;
            if (colon != std::string::npos) {
                keep.push_back(span.substr(colon + 1) + std::to_string(row));
                last = keep.back().c_str();
            }
            if (i < 2)
                out.push_back({first, last, Head, col.heading[i]});
            else
                out.push_back({first, last, col.line, ""});
        }
    }
    return out;
}

// The proforma invoice. Filled: D6 I6 D7 I7 D8 I8 D10 I10 D11 I11 D12 I12
// D13 I13 D14 I14 (appended after their labels), "USD" in J16 L16 H22 H23
// replaced by the order's currency, lines from row 18 (A brand, D name, F
// description, H batch, I quantity, J price, L amount; four line rows, more
// lines get copies of row 21), the total in L23 and the remark after A26.
Sheet proformaInvoice()
{
    Sheet s{"PROFORMA INVOICE.xlsx", {4, 4, 4, 12, 10, 12, 10, 10, 11, 9, 6, 13}, {}, 34, 11};
    auto &c = s.cells;
    c = {
        {"A1", "L1", Title, "泓睿電子有限公司"},
        {"A2", "L2", Subtitle, "HONGRUI ELECTRONICS CO., LIMITED"},
        {"A3", "L3", Small, "Tel: +852 0000 0000    Fax: +852 0000 0001    E-mail: sales@example.com"},
        {"A4", "L4", Title, "PROFORMA INVOICE"},
        {"D6", "G6", Plain, "Date: "},
        {"I6", "L6", Plain, "Customer No.: "},
        {"D7", "G7", Plain, "Messrs: "},
        {"I7", "L7", Plain, "Company: "},
        {"D8", "G8", Plain, "Address: "},
        {"I8", "L8", Plain, "Address: "},
        {"D10", "G10", Plain, "Tel: "},
        {"I10", "L10", Plain, "Tel: "},
        {"D11", "G11", Plain, "Fax: "},
        {"I11", "L11", Plain, "Fax: "},
        {"D12", "G12", Plain, "Attn: "},
        {"I12", "L12", Plain, "Attn: "},
        {"D13", "G13", Plain, "PI No.: "},
        {"I13", "L13", Plain, "Ship Via: "},
        {"D14", "G14", Plain, "PO No.: "},
        {"I14", "L14", Plain, "Payment: "},
        {"A6", "C6", Label, "To"},
        {"A13", "C13", Label, "Order"},
        {"H22", "K22", TotalLabel, "Currency: USD"},
        {"L22", nullptr, Plain, ""},
        {"H23", "K23", TotalLabel, "TOTAL AMOUNT (USD):"},
        {"L23", nullptr, Total, ""},
        {"A26", "L26", Wrap, "Remark: "},
        {"A28", "L28", Label, "Bank Information"},
        {"A29", "L29", Plain, "Beneficiary: HONGRUI ELECTRONICS CO., LIMITED"},
        {"A30", "L30", Plain, "Bank: (to be given by the seller)"},
        {"A31", "L31", Plain, "Account No.: (to be given by the seller)"},
        {"A33", "F33", Label, "Buyer's signature:"},
        {"H33", "L33", Label, "For and on behalf of the seller:"},
    };
    const auto table = lineTable(16, {{"A:C", LineText, {"Brand", "品牌"}},
                                      {"D:E", LineText, {"Part No.", "型号"}},
                                      {"F:G", LineText, {"Description", "描述"}},
                                      {"H", LineText, {"D/C", "批号"}},
                                      {"I", LineQty, {"Q'TY (PCS)", "数量"}},
                                      {"J:K", LinePrice, {"Unit Price (USD)", "单价"}},
                                      {"L", LineAmount, {"Amount (USD)", "金额"}}});
    c.insert(c.end(), table.begin(), table.end());
    return s;
}

// The sales contract. Filled: A2 letterhead (replaced for the second firm),
// D5 D6 H6 D7 H7 D8 H8 D9 (appended after their labels), lines from row 13
// (A name, D model, E remark, G quantity, I price, K amount; four line rows,
// more lines get copies of row 16), the total in K17.
Sheet salesContract()
{
    Sheet s{"销售合同.xlsx", {8, 6, 6, 14, 8, 8, 8, 4, 8, 6, 13}, {}, 32, 10};
    auto &c = s.cells;
    c = {
        {"A2", "K2", Title, "泓睿電子有限公司"},
        {"A3", "K3", Title, "销 售 合 同"},
        {"A5", "C5", Label, "需方"},
        {"D5", "G5", Plain, "客户编号: "},
        {"D6", "G6", Plain, "签订日期: "},
        {"H6", "K6", Plain, "合同编号: "},
        {"D7", "G7", Plain, "需方名称: "},
        {"H7", "K7", Plain, "联系人: "},
        {"D8", "G8", Plain, "电话: "},
        {"H8", "K8", Plain, "传真: "},
        {"D9", "K9", Plain, "地址: "},
        {"I17", "J17", TotalLabel, "合计金额: "},
        {"K17", nullptr, Total, ""},
        {"A19", "K19", Wrap, "一、交货时间及地点: 按双方确认的预发货日期,在供方仓库交货。"},
        {"A20", "K20", Wrap, "二、付款方式: 按订单约定的付款条件执行。"},
        {"A21", "K21", Wrap, "三、质量标准: 原厂原包装,符合原厂技术规格。"},
        {"A22", "K22", Wrap, "四、验收: 需方收货后七日内提出书面异议,逾期视为验收合格。"},
        {"A23", "K23", Wrap, "五、争议解决: 双方协商解决;协商不成,提交供方所在地人民法院诉讼解决。"},
        {"A24", "K24", Wrap, "六、本合同一式两份,双方各执一份,经双方签字盖章后生效。"},
        {"A27", "E27", Label, "需方(盖章):"},
        {"G27", "K27", Label, "供方(盖章):"},
        {"A29", "E29", Plain, "代表签字:"},
        {"G29", "K29", Plain, "代表签字:"},
        {"A31", "E31", Plain, "日期:"},
        {"G31", "K31", Plain, "日期:"},
    };
    const auto table = lineTable(11, {{"A:C", LineText, {"产品名称", "Description"}},
                                      {"D", LineText, {"型号", "Model"}},
                                      {"E:F", LineText, {"备注", "Remark"}},
                                      {"G:H", LineQty, {"数量", "Q'TY"}},
                                      {"I:J", LinePrice, {"单价", "Unit Price"}},
                                      {"K", LineAmount, {"金额", "Amount"}}});
    c.insert(c.end(), table.begin(), table.end());
    return s;
}

// The purchase order for the supplier. Completed after their labels: A8 date,
// D8 number, G8 arrival date of the first line, A9 supplier, A10 address,
// A12 contact, D12 telephone, G12 further contact detail, A26 remark, A28
// vendor id, F28 payment terms; lines from row 21 (A brand, C name, E
// package and packing, G batch, H quantity, I price, J amount; four line
// rows, more lines get copies of row 24), the total in J25.
Sheet poToVendor()
{
    Sheet s{"PO TO VENDOR1.xlsx", {8, 4, 14, 6, 10, 6, 10, 9, 10, 12}, {}, 30, 9};
    auto &c = s.cells;
    c = {
        {"A2", "J2", Title, "PURCHASE ORDER"},
        {"A3", "J3", Subtitle, "采购订单"},
        {"A8", "C8", Label, "订单日期: "},
        {"D8", "F8", Label, "订单号: "},
        {"G8", "J8", Label, "到货日期: "},
        {"A9", "J9", Plain, "供应商: "},
        {"A10", "J10", Plain, "地址: "},
        {"A12", "C12", Plain, "联系人: "},
        {"D12", "F12", Plain, "电话: "},
        {"G12", "J12", Plain, "Model: "},
        {"I25", nullptr, TotalLabel, "合计:"},
        {"J25", nullptr, Total, ""},
        {"A26", "J26", Wrap, "备注: "},
        {"A28", "E28", Plain, "Vendor ID: "},
        {"F28", "J28", Plain, "付款条件: "},
        {"A30", "E30", Plain, "采购员签字:"},
        {"F30", "J30", Plain, "供应商确认:"},
    };
    const auto table = lineTable(19, {{"A:B", LineText, {"品牌", "Brand"}},
                                      {"C:D", LineText, {"型号", "Part No."}},
                                      {"E:F", LineText, {"封装,包装", "Package"}},
                                      {"G", LineText, {"批号", "D/C"}},
                                      {"H", LineQty, {"数量", "Q'TY"}},
                                      {"I", LinePrice, {"含税单价", "Unit Price"}},
                                      {"J", LineAmount, {"金额", "Amount"}}});
    c.insert(c.end(), table.begin(), table.end());
    return s;
}

// The delivery note. Filled: A8 A9 A10 A11 A12 A13 (appended after their
// labels), lines from row 16 (A brand, C name, E batch, H received quantity,
// J price, K amount; four line rows, more lines get copies of row 19) and the
// remark after A26.
Sheet deliveryNote()
{
    Sheet s{"发货.xlsx", {6, 6, 10, 10, 6, 6, 6, 6, 6, 11, 13}, {}, 32, 10};
    auto &c = s.cells;
    c = {
        {"A1", "K1", Title, "泓睿電子有限公司"},
        {"A2", "K2", Small, "Tel: +852 0000 0000    Fax: +852 0000 0001"},
        {"A4", "K4", Title, "发 货 单"},
        {"A8", "K8", Plain, "发货日期: "},
        {"A9", "K9", Plain, "发货地址: "},
        {"A10", "K10", Plain, "客户: "},
        {"A11", "K11", Plain, "提货人: "},
        {"A12", "K12", Plain, "电话: "},
        {"A13", "K13", Plain, "传真: "},
        {"A26", "K26", Wrap, "备注: "},
        {"A29", "E29", Label, "发货人:"},
        {"G29", "K29", Label, "收货人签字:"},
        {"A31", "E31", Plain, "日期:"},
        {"G31", "K31", Plain, "日期:"},
    };
    const auto table = lineTable(14, {{"A:B", LineText, {"品牌", "Brand"}},
                                      {"C:D", LineText, {"型号", "Part No."}},
                                      {"E:G", LineText, {"批号", "D/C"}},
                                      {"H:I", LineQty, {"数量", "Q'TY"}},
                                      {"J", LinePrice, {"单价", "Unit Price"}},
                                      {"K", LineAmount, {"金额", "Amount"}}});
    c.insert(c.end(), table.begin(), table.end());
    return s;
}

// The quotation. Filled: B7 I7 B8 B9 H8 H9 H10 A21 A25 (appended after their
// labels), "RMB" in J12 K12 G21 G22 G23 replaced by the quotation's currency,
// lines from row 14 (A brand, C name, E description, G batch, H quantity, I
// pre-delivery date, J price, K amount; four line rows, more lines get copies
// of row 17), the total in J23.
Sheet quotation()
{
    Sheet s{"QUOTATION.xlsx", {9, 9, 9, 9, 10, 8, 10, 9, 11, 10, 12}, {}, 27, 10};
    auto &c = s.cells;
    c = {
        {"A1", "K1", Title, "泓睿電子有限公司"},
        {"A2", "K2", Subtitle, "HONGRUI ELECTRONICS CO., LIMITED"},
        {"A3", "K3", Small, "Tel: +852 0000 0000    Fax: +852 0000 0001    E-mail: sales@example.com"},
        {"A5", "K5", Title, "QUOTATION"},
        {"B7", "F7", Plain, "Date: "},
        {"I7", "K7", Plain, "No.: "},
        {"B8", "F8", Plain, "To: "},
        {"B9", "F9", Plain, "Attn: "},
        {"H8", "K8", Plain, "Tel: "},
        {"H9", "K9", Plain, "Fax: "},
        {"H10", "K10", Plain, "Sales: "},
        {"A21", "F21", Wrap, "Remark: "},
        {"G21", "I21", TotalLabel, "Currency: RMB"},
        {"G22", "I22", TotalLabel, "Prices include tax (RMB)"},
        {"G23", "I23", TotalLabel, "TOTAL (RMB):"},
        {"J23", nullptr, Total, ""},
        {"A25", "K25", Plain, "Customer: "},
    };
    const auto table = lineTable(12, {{"A:B", LineText, {"Brand", "品牌"}},
                                      {"C:D", LineText, {"Part No.", "型号"}},
                                      {"E:F", LineText, {"Description", "描述"}},
                                      {"G", LineText, {"D/C", "批号"}},
                                      {"H", LineQty, {"Q'TY", "数量"}},
                                      {"I", LineText, {"Delivery", "预发货日期"}},
                                      {"J", LinePrice, {"Price (RMB)", "单价"}},
                                      {"K", LineAmount, {"Amount (RMB)", "金额"}}});
    c.insert(c.end(), table.begin(), table.end());
    return s;
}

// The packing list. Filled: D6 J6 D7 J7 D8 J8 D10 J10 D11 J11 D12 J12 D13 J13
// D14 J14 (appended after their labels), lines from row 18 (D brand, F name,
// G batch, I received quantity; four line rows, more lines get copies of row
// 21) and the remark after J25.
Sheet packingList()
{
    Sheet s{"packling list.xlsx", {4, 4, 4, 12, 4, 14, 8, 4, 8, 10, 10, 10}, {}, 30, 11};
    auto &c = s.cells;
    c = {
        {"A1", "L1", Title, "泓睿電子有限公司"},
        {"A2", "L2", Subtitle, "HONGRUI ELECTRONICS CO., LIMITED"},
        {"A4", "L4", Title, "PACKING LIST"},
        {"A6", "C6", Label, "Ship To"},
        {"D6", "H6", Plain, "Date: "},
        {"J6", "L6", Plain, "Customer No.: "},
        {"D7", "H7", Plain, "Messrs: "},
        {"J7", "L7", Plain, "Company: "},
        {"D8", "H8", Plain, "Address: "},
        {"J8", "L8", Plain, "Address: "},
        {"D10", "H10", Plain, "Tel: "},
        {"J10", "L10", Plain, "Tel: "},
        {"D11", "H11", Plain, "Fax: "},
        {"J11", "L11", Plain, "Fax: "},
        {"D12", "H12", Plain, "Attn: "},
        {"J12", "L12", Plain, "Attn: "},
        {"D13", "H13", Plain, "Invoice No.: "},
        {"J13", "L13", Plain, "Ship Via: "},
        {"D14", "H14", Plain, "PO No.: "},
        {"J14", "L14", Plain, "Payment: "},
        {"J25", "L25", Wrap, "Remark: "},
        {"A28", "F28", Label, "Packed by:"},
        {"H28", "L28", Label, "Received by:"},
    };
    const auto table = lineTable(16, {{"D:E", LineText, {"Brand", "品牌"}},
                                      {"F", LineText, {"Part No.", "型号"}},
                                      {"G:H", LineText, {"D/C", "批号"}},
                                      {"I:J", LineQty, {"Q'TY (PCS)", "数量"}}});
    c.insert(c.end(), table.begin(), table.end());
    return s;
}

// The INVOICE of a delivery. Filled as the proforma invoice (D6 to I14, "USD"
// in J16 L16 H22 H23, lines from row 18 with copies of row 21, the remark
// after A26), the salesperson after I36 and the total in L23 after the
// caption that J29 holds (none here).
Sheet deliveryInvoice()
{
    Sheet s = proformaInvoice();
    s.file = "INVOICE.xlsx";
    s.lastRow = 37;
    for (Cell &cell : s.cells) {
        const std::string ref = cell.ref;
        if (ref == "A4")
            cell.text = "INVOICE";
        else if (ref == "D13")
            cell.text = "Invoice No.: ";
        else if (ref == "A29" || ref == "A30" || ref == "A31")
            cell.merge = ref == "A29" ? "H29" : ref == "A30" ? "H30" : "H31";
    }
    s.cells.push_back({"J29", "L29", TotalLabel, ""}); // nothing before the total
    s.cells.push_back({"I36", "L36", Plain, "Sales: "});
    return s;
}

lxw_format *makeFormat(lxw_workbook *wb, Style style)
{
    lxw_format *f = workbook_add_format(wb);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, 10);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    const auto boxed = [f] { format_set_border(f, LXW_BORDER_THIN); };
    switch (style) {
    case Plain:
        break;
    case Title:
        format_set_bold(f);
        format_set_font_size(f, 16);
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
    case Subtitle:
        format_set_bold(f);
        format_set_font_size(f, 12);
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
    case Small:
        format_set_font_size(f, 8);
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
    case Label:
        format_set_bold(f);
        break;
    case Head:
        format_set_bold(f);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_bg_color(f, 0xD9D9D9);
        boxed();
        break;
    case LineText:
        boxed();
        break;
    case LineQty:
        format_set_num_format(f, "#,##0");
        boxed();
        break;
    case LinePrice:
        format_set_num_format(f, "#,##0.00##");
        boxed();
        break;
    case LineAmount:
        format_set_num_format(f, "#,##0.00");
        boxed();
        break;
    case TotalLabel:
        format_set_bold(f);
        format_set_align(f, LXW_ALIGN_RIGHT);
        break;
    case Total:
        format_set_bold(f);
        format_set_num_format(f, "#,##0.00");
        boxed();
        break;
    case Wrap:
        format_set_text_wrap(f);
        break;
    }
    return f;
}

bool write(const std::string &folder, const Sheet &s)
{
    const std::string path = folder + "/" + s.file;
    lxw_workbook *wb = workbook_new(path.c_str());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, s.sheetName);
    std::vector<lxw_format *> formats;
    for (int st = Plain; st <= Wrap; ++st)
        formats.push_back(makeFormat(wb, Style(st)));
    for (size_t i = 0; i < s.widths.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), s.widths[i], nullptr);
    for (const Cell &cell : s.cells) {
        lxw_row_t r1, r2;
        lxw_col_t c1, c2;
        parse(cell.ref, &r1, &c1);
        lxw_format *f = formats[size_t(cell.style)];
        if (cell.merge) {
            parse(cell.merge, &r2, &c2);
            worksheet_merge_range(ws, r1, c1, r2, c2, cell.text, f);
        } else if (*cell.text) {
            worksheet_write_string(ws, r1, c1, cell.text, f);
        } else {
            worksheet_write_blank(ws, r1, c1, f);
        }
    }
    worksheet_set_paper(ws, 9); // A4
    worksheet_set_margins(ws, 0.4, 0.4, 0.6, 0.6);
    worksheet_print_area(ws, 0, 0, lxw_row_t(s.lastRow - 1), lxw_col_t(s.lastCol));
    worksheet_fit_to_pages(ws, 1, 0);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The virtual stock upload template: the download writes the titles of the
// shown dictionary columns into row 1 of its sheet "虚拟库存"; the titles
// here are those of the installed dictionary.
Sheet virtualStockTemplate()
{
    Sheet s{"上传库存模板.xlsx", {18, 12, 12, 12, 12, 12, 10, 10, 20, 10, 18}, {}, 1, 10, "虚拟库存"};
    const char *titles[] = {"型号", "品牌", "批号", "封装", "包装", "仓库", "库存数量", "在途数量", "备注", "更新者", "更新日期"};
    static const char *refs[] = {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1", "J1", "K1"};
    for (int i = 0; i < 11; ++i)
        s.cells.push_back({refs[i], nullptr, Head, titles[i]});
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lanyue-xlsx-templates <folder>\n");
        return 2;
    }
    for (const Sheet &s : {proformaInvoice(), salesContract(), poToVendor(), deliveryNote(), packingList(),
                           deliveryInvoice(), quotation(), virtualStockTemplate()}) {
        if (!write(argv[1], s)) {
            std::fprintf(stderr, "cannot write %s/%s\n", argv[1], s.file);
            return 1;
        }
    }
    return 0;
}
