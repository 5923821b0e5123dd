// PostgreSQL: the rights an upgrade leaves on the public schema and gives
// the workstations' role on the catalog's tables and views.
#include "UpgradeRights.h"

#include "Catalog.h"
#include "Connection.h"
#include "RoleName.h"
#include "SchemaDdl.h"
#include "Upgrade.h"
#include "UpgradeState.h"

#include <algorithm>

namespace ly {

void narrowPublicSchema(Connection &conn, const QString &role)
{
    conn.executeDirect(QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC"));
    if (role.isEmpty())
        return;
    // Role names cannot be bound; only a checked name goes into the text.
    conn.executeDirect(QStringLiteral("REVOKE ALL ON SCHEMA public FROM %1").arg(role));
    conn.executeDirect(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
}

void requireClosedPublicSchema(Connection &conn, const QString &role)
{
    QStringList still{QStringLiteral("public")};
    if (!role.isEmpty())
        still << role;
    for (const QString &r : std::as_const(still)) {
        if (conn.scalar(QStringLiteral("SELECT pg_catalog.has_schema_privilege(CAST(? AS pg_catalog.name), 'public', 'CREATE')"), {r}).toBool())
            throw SchemaError(QStringLiteral("数据库 %1 的 public 模式仍允许别的用户在其中建立对象（这个模式不属于 %2）：请由超级用户执行 "
                                             "ALTER SCHEMA public OWNER TO %2 后再升级。")
                                  .arg(databaseLabel(conn), conn.params().user));
    }
}

void refuseForeignObjects(Connection &conn)
{
    const RecordSet rs = conn.query(QStringLiteral(
        "SELECT d.kind, d.name FROM ("
        " SELECT 1 AS kind, pg_catalog.format('public.%I(%s)', p.proname, pg_catalog.pg_get_function_identity_arguments(p.oid)) AS name,"
        " p.proowner AS owner, p.pronamespace AS ns FROM pg_catalog.pg_proc p"
        " UNION ALL SELECT 2, pg_catalog.format('public.%s(%s, %s)', o.oprname, pg_catalog.format_type(o.oprleft, NULL),"
        " pg_catalog.format_type(o.oprright, NULL)), o.oprowner, o.oprnamespace FROM pg_catalog.pg_operator o"
        // An array type comes with its element type, never on its own.
        " UNION ALL SELECT 3, pg_catalog.format('public.%I', t.typname), t.typowner, t.typnamespace FROM pg_catalog.pg_type t"
        " WHERE NOT (t.typtype OPERATOR(pg_catalog.=) CAST('b' AS pg_catalog.\"char\")"
        " AND t.typcategory OPERATOR(pg_catalog.=) CAST('A' AS pg_catalog.\"char\"))"
        ") d"
        " JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) d.ns"
        " JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) d.owner"
        " WHERE n.nspname OPERATOR(pg_catalog.=) 'public' AND NOT r.rolsuper"
        " AND r.rolname OPERATOR(pg_catalog.<>) CURRENT_USER"
        " ORDER BY 1, 2"));
    if (rs.recordCount() == 0)
        return;
    const QString kinds[] = {QString(), QStringLiteral("函数"), QStringLiteral("运算符"), QStringLiteral("类型")};
    QStringList found;
    for (int i = 0; i < rs.recordCount(); ++i)
        found << kinds[std::clamp(rs.at(i, u"kind").toInt(), 0, 3)] + u' ' + RecordSet::variantText(rs.at(i, u"name"));
    throw SchemaError(QStringLiteral("数据库 %1 的 public 模式中有不是数据库所有者 %2 建立的对象，它们会以所有者的权限运行，"
                                     "升级没有进行：%3。请核对并删除它们后再升级。")
                          .arg(databaseLabel(conn), conn.params().user, found.join(QStringLiteral("、"))));
}

void Upgrade::grantDataRights(Connection &conn, const QString &role, const Catalog &catalog)
{
    if (conn.engine() != Engine::PostgreSQL)
        return;
    // Role names cannot be bound; only a checked name goes into the text.
    if (!isValidRoleName(role))
        throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
    if (role == conn.params().user.toLower())
        return;
    narrowPublicSchema(conn, role);
    // Older programs gave the role every table and sequence the owner would
    // make; what the owner makes now gets no right the catalog does not give.
    conn.executeDirect(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM %1").arg(role));
    conn.executeDirect(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON SEQUENCES FROM %1").arg(role));
    // Revoking a table's rights revokes its column rights too. The sequence
    // of a generated column is the table's: an insert numbers through it
    // without any right on it, and a right on it would let the login set the
    // numbering back (or to the top of the range).
    for (const TableDef &t : catalog.tables()) {
        conn.executeDirect(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(t.name, role));
        for (const ColumnDef &c : t.columns)
            if (c.generated)
                conn.executeDirect(QStringLiteral("REVOKE ALL ON SEQUENCE %1 FROM %2").arg(SchemaDdl::sequenceName(t, c), role));
        for (const TableGrant &g : t.access)
            conn.executeDirect(QStringLiteral("GRANT %1%2 ON %3 TO %4")
                                   .arg(g.privilege,
                                        g.columns.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(g.columns.join(u", ")),
                                        t.name, role));
    }
    // A view reads with its owner's rights, and one on a single table would
    // write with them too: the workstations only read views.
    for (const ViewDef &v : catalog.views()) {
        conn.executeDirect(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(v.name, role));
        conn.executeDirect(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(v.name, role));
    }
}

} // namespace ly
