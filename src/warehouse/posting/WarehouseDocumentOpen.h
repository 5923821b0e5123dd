#pragma once
#include "core/DocumentOpen.h"
#include "widgets/WindowRegistry.h"

#include <QString>

namespace ly {

class Connection;

// The document window that shows the warehouse documents (headers in
// Gy_InOutMain, the documents stock lines name) of a bill code ("1201"
// purchase receipt, "1205" sales issue, ...); nullptr for a code no window
// shows.
const WindowKind<DocumentOpen, DocumentResult> *warehouseDocumentKind(const QString &billCode);

// The bill code of the stored warehouse document with this record id, read
// from its header; empty when the document is gone (deleted meanwhile).
QString storedWarehouseBillCode(Connection &c, qint64 billId);

// Shows the one document with this record id read-only (open mode View, no
// navigation beyond it), modally, in the window of its bill code, and gives
// back what that window left. Throws WindowUnavailable for a code without a
// window or a window that is not built.
DocumentResult viewWarehouseDocument(const QString &billCode, qint64 billId);

} // namespace ly
