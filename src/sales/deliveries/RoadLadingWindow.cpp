/*
 * Connects the road lading form with its stored row. A lading is read together with its row
 * version, which the window keeps and sends back in the draft, so that the store can claim the row
 * as it was loaded. Saving, auditing and deleting go through a RoadLadingStore made for the single
 * action, and its results come back as messages and window states. Supplier, material and carrier
 * show a name as text and keep the code in the tag, and it is the code that gets saved.
 */
#include "sales/deliveries/RoadLadingWindow.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "db/RowVersion.h"

namespace ly {

namespace {

// Asked afresh at every use: a re-login swaps the connection objects.
Connection &conn() { return Session::current().DataConnect(); }

bool granted(const QString &right)
{
    // The operator is read from the session at each call, so the answer follows a re-login.
    return CheckRight(right, Session::current().ctx.Str_OperatorCode.trimmed(), RightCheckAndLog, true, true);
}

} // namespace

DocumentDescription Tr_RoadLading::ladingDescription()
{
    DocumentDescription d;
    d.windowName = QStringLiteral("Tr_RoadLading");
    d.billCode = kRoadLadingBillCode;
    d.rightEdit = kRoadLadingEditRight;
    d.rightCheck = kRoadLadingCheckRight;
    d.headerTable = QStringLiteral("Tr_roadlading");
    d.idColumn = QStringLiteral("roadladingId");
    d.dateColumn = QStringLiteral("sendDate");
    d.view = QStringLiteral("tr_v_roadlading");
    // A lading has no closing state: the column is emptied here, the field index below is -1, and
    // runStateAction() takes only audit and unaudit.
    d.closerColumn.clear();
    d.numberField = FNumber;
    d.dateField = FSendDate;
    d.makerField = FMaker;
    d.checkerField = FChecker;
    d.closerField = -1;
    // Matches the store, which makes the operator the maker on every save; saveDocument() then
    // shows that name.
    d.editorBecomesMaker = true;
    d.hasLines = false;
    d.toolbar = documentToolbarWithout({QStringLiteral("zh"), QStringLiteral("sh"), QStringLiteral("dk"),
                                        QStringLiteral("gb")});
    d.enterTabLimit = 12;
    d.newEntryFocusField = FSource;
    d.closeDropsUnsavedInput = true;
    return d;
}

Tr_RoadLading::Tr_RoadLading(QWidget *parent) : DocumentWindow(ladingDescription(), parent) {}

// Built from the session at each use, so a save works with the operator and quantity settings of
// that moment.
RoadLadingContext Tr_RoadLading::context() const
{
    const Session &s = Session::current();
    return {s.ctx.Str_OperatorName, s.params.Int_QuantityDecimals, s.params.Int_QuantityWidth};
}

// Gives an empty string when the header has no such field; draft() then keeps its default name.
QString Tr_RoadLading::fieldName(int index) const
{
    const EntryField *f = LrText(index);
    return f ? f->fieldLayout().caption.trimmed() : QString();
}

RoadLadingDraft Tr_RoadLading::draft() const
{
    RoadLadingDraft d;
    // Status "2" is a new entry: it gets id 0 whatever billId() holds, and the store inserts a row
    // instead of rewriting one.
    d.id = operStatus().trimmed() == u"2" ? 0 : billId();
    d.rowVersion = loadedRowVersion();
    const auto text = [this](int i) { return headerText(i).trimmed(); };
    // A code field whose text was emptied names nothing, whatever its tag kept.
    const auto code = [this, &text](int i) { return text(i).isEmpty() ? QString() : headerTag(i).trimmed(); };
    d.number = text(FNumber);
    d.sendDate = text(FSendDate);
    d.returnDate = text(FReturnDate);
    d.sourceCode = code(FSource);
    d.materialCode = code(FMaterial);
    d.carrierCode = code(FCarrier);
    d.quantity = text(FQuantity);
    d.truck = text(FTruck);
    d.driver = text(FDriver);
    d.remark = text(FRemark);
    // The store's messages should name a field as the user sees it. An empty caption must not
    // replace the default, or the message would name nothing.
    if (const QString n = fieldName(FSendDate); !n.isEmpty())
        d.sendDateName = n;
    if (const QString n = fieldName(FReturnDate); !n.isEmpty())
        d.returnDateName = n;
    if (const QString n = fieldName(FQuantity); !n.isEmpty())
        d.quantityName = n;
    d.kept = keptRows();
    return d;
}

DocumentWindow::DocumentShowing Tr_RoadLading::readDocument(qint64 id)
{
    Connection &c = conn();
    // The version is read before the row. If another user saves in between, the window holds an
    // old version with newer data and its save is refused; in the reverse order, old data would
    // carry the new version and overwrite that user's change.
    const long long version = readRowVersion(c, QStringLiteral("Tr_roadlading"), QStringLiteral("roadladingId"), id);
    RecordSet rs = c.query(QStringLiteral("SELECT * FROM tr_v_roadlading WHERE roadladingId = ?"), {id});
    // An empty showing stands for a lading that no longer exists; no field has been touched.
    if (rs.recordCount() == 0)
        return {};
    // The closure owns the rows read, so showing them needs no further query.
    return [this, version, rs = std::move(rs)] { showRead(version, rs); };
}

void Tr_RoadLading::showRead(long long version, const RecordSet &rs)
{
    setLoadedRowVersion(version);
    // A missing date becomes an empty field, as for a truck still on the road, and draft() reads
    // it back as empty.
    const auto date = [&](QStringView column) {
        const QDate d = rs.date(column);
        return d.isValid() ? d.toString(Qt::ISODate) : QString();
    };
    setHeaderValue(FSendDate, date(u"sendDate"));
    setHeaderValue(FNumber, rs.trimmed(u"roadladingnum"));
    // Name as text, code as tag; draft() takes the code back from the tag.
    setHeaderValue(FSource, rs.trimmed(u"sourceName"), rs.trimmed(u"sourceCode"));
    setHeaderValue(FMaterial, rs.trimmed(u"mName"), rs.trimmed(u"mnumber"));
    // For display only: the draft carries no model, as it follows from the material.
    setHeaderValue(FModel, rs.trimmed(u"model"));
    setHeaderValue(FQuantity, rs.dec(u"quantity").toString());
    setHeaderValue(FReturnDate, date(u"returndate"));
    setHeaderValue(FCarrier, rs.trimmed(u"TranCompanyName"), rs.trimmed(u"receivecode"));
    setHeaderValue(FTruck, rs.trimmed(u"Trucksign"));
    setHeaderValue(FDriver, rs.trimmed(u"driver"));
    setHeaderValue(FRemark, rs.trimmed(u"remark"));
    setHeaderValue(FMaker, rs.trimmed(u"Maker"));
    setHeaderValue(FChecker, rs.trimmed(u"Checker"));
}

void Tr_RoadLading::headerFieldChecked(int index)
{
    if (index != FMaterial)
        return;
    // The model of the material the check found (by its code, so that two
    // materials of one name never mix); an emptied field takes it away.
    if (headerText(FMaterial).trimmed().isEmpty()) {
        setHeaderValue(FModel, QString());
        return;
    }
    const RecordSet rs = conn().query(QStringLiteral("SELECT model FROM gy_material WHERE MNumber = ? AND stopflag = 0"),
                                      {headerTag(FMaterial).trimmed()});
    if (rs.recordCount() > 0)
        setHeaderValue(FModel, rs.trimmed(u"model"));
}

bool Tr_RoadLading::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    RoadLadingDraft d = draft();
    const BillOutcome outcome = RoadLadingStore(conn(), context()).save(d);
    // save() has written the id and version into d. The window has to take them over, because the
    // next edit is claimed with that version.
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    // The number may have been assigned only during the save, so the field is filled from the
    // draft afterwards.
    setHeaderValue(FNumber, d.number);
    setHeaderValue(FMaker, Session::current().ctx.Str_OperatorName);
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult Tr_RoadLading::deleteDocument(qint64 id)
{
    try {
        switch (RoadLadingStore(conn(), context()).remove(id)) {
        case RoadLadingRemoval::Deleted:
            return DeleteResult::Deleted;
        case RoadLadingRemoval::Gone:
            ShowMsg(kRoadLadingGone, MsgOk, IconInformation);
            return DeleteResult::Gone;
        case RoadLadingRemoval::Audited:
            ShowMsg(kRoadLadingAuditedNoEdit, MsgOk, IconInformation);
            return DeleteResult::Refused;
        }
    } catch (const std::exception &e) {
        // After the message, control runs on to the Refused below, so a failed delete ends like a
        // refused one.
        ShowMsg(documentFailureMessage(e, kRoadLadingDeleteFailed), MsgOk, IconStop);
    }
    return DeleteResult::Refused;
}

bool Tr_RoadLading::runStateAction(StateAction action)
{
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    // Asked before the store is reached; the same right covers both setting and undoing an audit.
    if (!granted(kRoadLadingCheckRight))
        return false;
    RoadLadingStore store(conn(), context());
    return tellOutcome(action == StateAction::Audit ? store.audit(billId()) : store.unaudit(billId()));
}

QVector<qint64> Tr_RoadLading::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    // New entry walks every lading, whatever its date.
    QVector<qint64> ids;
    // Ascending ids set the order of stepping; an empty table gives an empty list.
    const RecordSet rs = conn().query(QStringLiteral("SELECT roadladingId FROM Tr_roadlading ORDER BY roadladingId"));
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

void registerRoadLadingWindow(WindowRegistry &registry)
{
    // Each call of the factory makes a new window without a parent.
    registry.registerKind(Tr_RoadLadingKind, [] { return new Tr_RoadLading; });
}

} // namespace ly
