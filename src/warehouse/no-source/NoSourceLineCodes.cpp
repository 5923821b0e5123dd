/*
 * Looks up what a document's line checks need to know: which materials exist and their batch and
 * shelf-life flags, which material and batch pairs and which areas the warehouse has, and whether
 * the operation type is a system one. Up to 300 codes are read by one combined statement, more by
 * separate ones. Both ways must fill the same result with the same keys; a code absent from the
 * result was not found.
 */
#include "warehouse/no-source/NoSourceLineCodes.h"

#include "core/Conversions.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"

namespace ly {

namespace {

// Serves twice: as the limit for the combined statement and as the chunk size of the batch lookup
// in the separate one.
constexpr int kChunk = 300;

// A long document's codes, each kind in statements of its own.
NoSourceLineCodes readApart(Connection &conn, const NoSourceCodesAsked &asked)
{
    NoSourceLineCodes out;
    if (!asked.operationType.isEmpty()) {
        const QVariant flag =
            conn.scalar(QStringLiteral("SELECT UseFlag FROM KF_Operation WHERE operationName = ?"), {asked.operationType});
        // An unknown operation type, a null flag and a zero flag all count as not produced by the
        // system.
        out.systemOperationType = flag.isValid() && !flag.isNull() && flag.toInt() != 0;
    }
    // The materials in one statement however many (queryByCodes).
    queryByCodes(conn,
                 QStringLiteral("SELECT m.MNumber, m.ispcgl, m.isbzqgl FROM %codes_from gy_material m "
                                "WHERE m.MNumber %codes_match"),
                 asked.materials, {}, [&](RecordSet &rs) {
                     for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                         out.materials[rs.trimmed(u"MNumber").toUpper()] = {rs.toInt(u"ispcgl") != 0,
                                                                              rs.toInt(u"isbzqgl") != 0};
                 });
    // Batches and materials are matched as two independent lists, so asking for M1 with B1 and M2
    // with B2 may also return M1 with B2. The joined key keeps each pair apart for the later
    // lookup.
    if (!asked.batches.isEmpty())
        queryInChunks(conn,
                      QStringLiteral("SELECT DISTINCT k.MNumber, k.BatchNum FROM %2 WHERE k.WhCode = ? "
                                     "AND k.BatchNum IN %1 AND k.MNumber IN ")
                          .arg(Dialect::inList(int(asked.batches.size())),
                               batchesNamedFrom(conn.dialect(), QStringLiteral("k"))),
                      QVariantList{asked.warehouse} + asked.batches, asked.batchMaterials, QString(), {},
                      [&](RecordSet &rs) {
                          for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                              out.batches.insert(rs.trimmed(u"MNumber").toUpper() + u'|' +
                                                 rs.trimmed(u"BatchNum").toUpper());
                      },
                      kChunk);
    out.areas = warehouseAreasAmong(conn, asked.warehouse, asked.areas);
    return out;
}

} // namespace

NoSourceLineCodes readNoSourceLineCodes(Connection &conn, const NoSourceCodesAsked &asked)
{
    const QVariantList areas = distinctCodeKeys(asked.areas);
    // Lists are added up, so 120 materials, 120 batch materials, 40 batches and 30 areas make 310
    // and are read apart. Areas count by their reduced keys, not once per line.
    if (asked.materials.size() + asked.batchMaterials.size() + asked.batches.size() + areas.size() > kChunk)
        return readApart(conn, asked);
    // Kind, Code, Batch, A, B: each part's own columns in these five.
    QStringList parts;
    // Placeholders are positional: values must be appended in the order of the parts, and inside
    // the batch part as warehouse, batches, batch materials.
    QVariantList args;
    if (!asked.operationType.isEmpty()) {
        parts << QStringLiteral("SELECT 3 AS Kind, operationName AS Code, '' AS Batch, UseFlag AS A, 0 AS B "
                                "FROM KF_Operation WHERE operationName = ?");
        args << asked.operationType;
    }
    if (!asked.materials.isEmpty()) {
        parts << QStringLiteral("SELECT 0 AS Kind, MNumber AS Code, '' AS Batch, ispcgl AS A, isbzqgl AS B "
                                "FROM gy_material WHERE MNumber IN ") +
                     Dialect::inList(int(asked.materials.size()));
        args += asked.materials;
    }
    if (!asked.batches.isEmpty()) {
        parts << QStringLiteral("SELECT DISTINCT 1 AS Kind, k.MNumber AS Code, k.BatchNum AS Batch, 0 AS A, 0 AS B "
                                "FROM %3 WHERE k.WhCode = ? AND k.BatchNum IN %1 AND k.MNumber IN %2")
                     .arg(Dialect::inList(int(asked.batches.size())), Dialect::inList(int(asked.batchMaterials.size())),
                          batchesNamedFrom(conn.dialect(), QStringLiteral("k")));
        args << asked.warehouse;
        args += asked.batches;
        args += asked.batchMaterials;
    }
    // The areas last, under the lock a delete of one waits for.
    if (!areas.isEmpty())
        parts << heldWarehouseAreasPart(conn.dialect(),
                                        QStringLiteral("2 AS Kind, a.MArea AS Code, '' AS Batch, 0 AS A, 0 AS B"),
                                        {asked.warehouse}, asked.areas, args);
    NoSourceLineCodes out;
    // With nothing asked there is no statement to run, and the empty result is the answer.
    if (parts.isEmpty())
        return out;
    // UNION ALL gives no useful row order, so the Kind column alone tells which part a row came
    // from.
    const RecordSet rs = conn.query(parts.join(QStringLiteral(" UNION ALL ")), args);
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString code = rs.text(r, 1).trimmed();
        switch (rs.toInt64(r, 0)) {
        case 0:
            out.materials[code.toUpper()] = {rs.toInt64(r, 3) != 0, rs.toInt64(r, 4) != 0};
            break;
        case 1:
            // Material "ab1" with batch "c01" becomes "AB1|C01"; a lookup has to fold case and
            // join the same way.
            out.batches.insert(code.toUpper() + u'|' + rs.text(r, 2).trimmed().toUpper());
            break;
        case 2:
            // Area keys are lower case, unlike the upper-case material and batch keys.
            out.areas.insert(code.toLower());
            break;
        // Kind 3, the operation type; when it has no row, the flag keeps its initial value.
        default:
            out.systemOperationType = !rs.isNull(r, 3) && rs.toInt64(r, 3) != 0;
        }
    }
    return out;
}

} // namespace ly
