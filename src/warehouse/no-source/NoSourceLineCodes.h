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
// (material|batch, upper-cased) and their areas that are leaf areas of the
// warehouse (lower-cased).
struct NoSourceLineCodes {
    struct Material {
        bool batch = false;     // ispcgl
        bool shelfLife = false; // isbzqgl
    };
    bool systemOperationType = false;
    std::map<QString, Material> materials;
    std::set<QString> batches;
    QSet<QString> leafAreas;
};

// What is asked: the operation type (none: empty); the materials (`kindRequired`:
// only those marked for sale, production or the mill); the batches of the
// pairs `batchMaterials` × `batches` registered in `warehouse` (none asked
// when `batches` is empty), and the leaf areas among `areas`.
struct NoSourceCodesAsked {
    QString operationType;
    QVariantList materials;
    bool kindRequired = false;
    QString warehouse;
    QVariantList batchMaterials, batches;
    QStringList areas;
};

NoSourceLineCodes readNoSourceLineCodes(Connection &conn, const NoSourceCodesAsked &asked);

} // namespace ly
