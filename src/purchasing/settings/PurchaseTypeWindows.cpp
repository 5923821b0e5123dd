#include "purchasing/settings/PurchaseTypeWindows.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "db/Connection.h"

namespace ly {

namespace {

// A type table's own names, and how many tab stops Enter moves through
// before its panel's buttons take over.
struct TypeTable {
    const char *window;
    const char *caption;
    const QString &right;
    const char *table;
    const char *codeColumn;
    const char *nameColumn;
    const char *entity;
    int enterTabLimit;
};

CodeTableDescription codeAndName(const TypeTable &n)
{
    CodeTableDescription d;
    d.windowName = QString::fromLatin1(n.window);
    d.caption = d.reportTitle = QString::fromUtf8(n.caption);
    d.rightEdit = n.right;
    d.table = QString::fromLatin1(n.table);
    d.codeColumn = QString::fromLatin1(n.codeColumn);
    d.nameColumn = QString::fromLatin1(n.nameColumn);
    d.entityWord = QString::fromUtf8(n.entity);
    d.enterTabLimit = n.enterTabLimit;
    d.messages = CodeTableMessages::forEntity(d.entityWord, QStringLiteral("该"));
    d.fields = {CodeTableField{0, d.entityWord + QStringLiteral("编码:"), d.codeColumn},
                CodeTableField{1, d.entityWord + QStringLiteral("名称:"), d.nameColumn}};
    d.columns = {{QStringLiteral("001"), d.codeColumn}, {QStringLiteral("002"), d.nameColumn}};
    return d;
}

} // namespace

bool PurchaseCodeTable::mayEdit()
{
    // Told here, without a usage-log row; the template's own check that
    // follows then passes.
    Session &s = Session::current();
    return CheckRight(Str_RightEdit, s.ctx.Str_OperatorCode, RightCheckOnly, false, true, s.DataConnect());
}

CodeTableDescription Cg_PurTypeSet::description()
{
    // The panel's tab stops are code, name, category, 保存, 取消: Enter moves
    // on through the fields and presses 保存.
    CodeTableDescription d = codeAndName({"Cg_PurTypeSet", "采购类型设置", kRightPurTypeEdit, "Cg_PurType",
                                          "PurTypeCode", "PurTypeName", "采购类型", 3});
    d.view = QStringLiteral("Cg_V_PurType");
    // The category shows its name and is written by the code kept in the tag.
    d.fields.append(CodeTableField{Category, QStringLiteral("入库类别:"), QStringLiteral("InOutClassCode"),
                                   QStringLiteral("InOutClassName"), QStringLiteral("InOutClassCode")});
    d.columns.append({QStringLiteral("003"), QStringLiteral("InOutClassName")});
    return d;
}

Cg_PurTypeSet::Cg_PurTypeSet(QWidget *parent) : PurchaseCodeTable(description(), parent) {}

CodeTableDescription Cg_OrderTypeSet::description()
{
    // Tab stops code, name, 保存, 取消: Enter on 保存 moves on to 取消, which it presses.
    return codeAndName({"Cg_OrderTypeSet", "订单类型设置", kRightOrderTypeEdit, "Cg_OrderType", "OrderTypeCode",
                        "OrderTypeName", "订单类型", 3});
}

Cg_OrderTypeSet::Cg_OrderTypeSet(QWidget *parent) : PurchaseCodeTable(description(), parent) {}

CodeTableDescription Cg_InvoiceTypeSet::description()
{
    // Tab stops code, name, 保存, 取消: Enter on 保存 saves.
    return codeAndName({"Cg_InvoiceTypeSet", "发票类型设置", kRightInvoiceTypeEdit, "Cg_InvoiceType", "InvoiceCode",
                        "InvoiceName", "发票类型", 2});
}

Cg_InvoiceTypeSet::Cg_InvoiceTypeSet(QWidget *parent) : PurchaseCodeTable(description(), parent) {}

void Cg_InvoiceTypeSet::DeleteRecord()
{
    if (!isDataRow())
        return;
    PurchaseCodeTable::DeleteRecord();
}

void registerPurchaseTypeWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_PurTypeSetKind, [] { return freshWindow<Cg_PurTypeSet>(); });
    registry.registerKind(Cg_OrderTypeSetKind, [] { return freshWindow<Cg_OrderTypeSet>(); });
    registry.registerKind(Cg_InvoiceTypeSetKind, [] { return freshWindow<Cg_InvoiceTypeSet>(); });
}

void addPurchaseTypeDemoData(Connection &conn)
{
    Transaction t(conn);
    for (const auto &[code, name, category] : {std::tuple("01", "普通采购", "101"), std::tuple("02", "紧急采购", "101"),
                                               std::tuple("03", "委外加工", "109")}) {
        const QString c = QString::fromLatin1(code);
        const QString cat = QString::fromLatin1(category);
        const bool hasCategory =
            conn.scalar(QStringLiteral("SELECT InOutClassCode FROM Gy_InOutClass WHERE InOutClassCode = ?"), {cat}).isValid();
        if (!conn.scalar(QStringLiteral("SELECT PurTypeCode FROM Cg_PurType WHERE PurTypeCode = ?"), {c}).isValid()) {
            if (!conn.scalar(QStringLiteral("SELECT PurTypeCode FROM Cg_PurType WHERE PurTypeName = ?"),
                             {QString::fromUtf8(name)})
                     .isValid())
                conn.insertRow(QStringLiteral("Cg_PurType"), {{QStringLiteral("PurTypeCode"), c},
                                                              {QStringLiteral("PurTypeName"), QString::fromUtf8(name)},
                                                              {QStringLiteral("InOutClassCode"), hasCategory ? cat : QString()}});
        } else if (hasCategory) {
            // A type the notices' demo made before categories were kept gets its own.
            conn.execute(QStringLiteral("UPDATE Cg_PurType SET InOutClassCode = ? WHERE PurTypeCode = ? AND InOutClassCode IS NULL"),
                         {cat, c});
        }
    }
    t.commit();
}

} // namespace ly
