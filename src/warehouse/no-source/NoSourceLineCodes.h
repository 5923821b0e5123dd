#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <set>

namespace ly {

class Connection;

// What the checks of a document without a source look up about its header
// and its lines, read together in one statement (a long document's a few
// hundred codes at a time, each kind apart): whether its operation type is
// one the system writes, the lines' materials with their batch and shelf
// life marks (by upper-cased code), their batches the warehouse registers
// (material|batch, upper-cased) and their areas that are areas of the
// warehouse (lower-cased). Every material there is and every area of the
// warehouse at any level: the kind a cell asks of a material and the leaf it
// asks of an area are the rules of a row entered, which the save confirms
// with the cells the operator entered since the document was loaded; a
// line stored before keeps what it named. Read in the save's transaction,
// the areas found stay key-share locked until it ends (warehouseAreasAmong).
struct NoSourceLineCodes {
    struct Material {
        bool batch = false;     // ispcgl
        bool shelfLife = false; // isbzqgl
    };
    bool systemOperationType = false;
    std::map<QString, Material> materials;
    std::set<QString> batches;
    QSet<QString> areas;
};

// What is asked: the operation type (none: empty); the materials; the
// batches of the pairs `batchMaterials` × `batches` registered in
// `warehouse` (none asked when `batches` is empty), and the warehouse's
// areas among `areas`.
struct NoSourceCodesAsked {
    QString operationType;
    QVariantList materials;
    QString warehouse;
    QVariantList batchMaterials, batches;
    QStringList areas;
};

NoSourceLineCodes readNoSourceLineCodes(Connection &conn, const NoSourceCodesAsked &asked);

} // namespace ly
