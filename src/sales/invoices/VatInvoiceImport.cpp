#include "sales/invoices/VatInvoiceImport.h"

#include "core/MessageSeam.h"
#include "db/Connection.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtDebug>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <shapefil.h>

namespace ly {

namespace {

const QString kPathFile = QStringLiteral("专用发票路径.txt");
const QString kPathKey = QStringLiteral("路径=");
const QString kTableFile = QStringLiteral("Fa_piao.dbf");
constexpr int kSlots = 8;

QString fromGbk(const QByteArray &bytes)
{
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->toUnicode(bytes);
    return QString::fromLocal8Bit(bytes);
}

QByteArray toGbk(const QString &text)
{
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->fromUnicode(text);
    return text.toLocal8Bit();
}

// The dBase library reports its failures through a hook; the last one is
// kept to name the cause. One import at a time reads a table per thread.
thread_local QString tLastDbfError;

void dbfError(const char *message) { tLastDbfError = QString::fromLocal8Bit(message).trimmed(); }

// The tax program's table is read through a mapping of its file: the scan
// for the key touches every record, and reading them from memory costs no
// more than comparing them. Its files are named in whatever case the program
// chose: a name that does not open as asked is looked for in its folder
// without regard to case.
struct MappedFile {
    QFile file;
    const uchar *data = nullptr;
    qint64 size = 0;
    qint64 pos = 0;
};

QString existingFile(const QString &asked)
{
    if (QFileInfo::exists(asked))
        return asked;
    const QFileInfo info(asked);
    const QDir dir = info.dir();
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

SAFile mappedOpen(const char *filename, const char *access)
{
    if (std::strchr(access, 'w') || std::strchr(access, '+') || std::strchr(access, 'a'))
        return nullptr; // the import only reads
    const QString path = existingFile(QFile::decodeName(filename));
    if (path.isEmpty())
        return nullptr;
    auto *m = new MappedFile;
    m->file.setFileName(path);
    if (!m->file.open(QIODevice::ReadOnly)) {
        delete m;
        return nullptr;
    }
    m->size = m->file.size();
    m->data = m->size > 0 ? m->file.map(0, m->size) : nullptr;
    if (m->size > 0 && !m->data) {
        delete m;
        return nullptr;
    }
    return reinterpret_cast<SAFile>(m);
}

MappedFile *mapped(SAFile f) { return reinterpret_cast<MappedFile *>(f); }

SAOffset mappedRead(void *p, SAOffset size, SAOffset nmemb, SAFile f)
{
    MappedFile *m = mapped(f);
    if (size == 0)
        return 0;
    const qint64 left = std::max<qint64>(0, m->size - m->pos);
    const SAOffset items = std::min<SAOffset>(nmemb, SAOffset(left) / size);
    std::memcpy(p, m->data + m->pos, items * size);
    m->pos += qint64(items * size);
    return items;
}

SAOffset mappedWrite(void *, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset mappedSeek(SAFile f, SAOffset offset, int whence)
{
    MappedFile *m = mapped(f);
    const qint64 base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0 || to > m->size)
        return SAOffset(-1);
    m->pos = to;
    return 0;
}

SAOffset mappedTell(SAFile f) { return SAOffset(mapped(f)->pos); }

int mappedFlush(SAFile) { return 0; }

int mappedClose(SAFile f)
{
    delete mapped(f);
    return 0;
}

int noRemove(const char *) { return -1; }

// An open Fa_piao, closed on leaving.
class DbfTable {
public:
    explicit DbfTable(const QString &path)
    {
        SAHooks hooks;
        SASetupDefaultHooks(&hooks);
        hooks.FOpen = mappedOpen;
        hooks.FRead = mappedRead;
        hooks.FWrite = mappedWrite;
        hooks.FSeek = mappedSeek;
        hooks.FTell = mappedTell;
        hooks.FFlush = mappedFlush;
        hooks.FClose = mappedClose;
        hooks.Remove = noRemove;
        hooks.Error = dbfError;
        tLastDbfError.clear();
        handle_ = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    }
    ~DbfTable()
    {
        if (handle_)
            DBFClose(handle_);
    }
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    DBFHandle handle() const { return handle_; }
    int field(const QString &name) const { return DBFGetFieldIndex(handle_, name.toLatin1().constData()); }
    QByteArray raw(int record, int field) const
    {
        const char *s = DBFReadStringAttribute(handle_, record, field);
        return s ? QByteArray(s) : QByteArray();
    }
    QString text(int record, int field) const { return fromGbk(raw(record, field)).trimmed(); }
    Decimal number(int record, int field) const
    {
        return Decimal::parse(QString::fromLatin1(raw(record, field)).trimmed()).value_or(Decimal());
    }

private:
    DBFHandle handle_ = nullptr;
};

QByteArray rightTrimmed(const char *begin, int width)
{
    int n = width;
    while (n > 0 && (begin[n - 1] == ' ' || begin[n - 1] == '\0'))
        --n;
    return QByteArray(begin, n);
}

// Whether the table's header fits its file: the records it counts lie
// inside the file and every field inside its record. The tax program's file
// is outside the system; a header that claims more (a damaged file) would
// have the scan below run to its count and read what is not there.
bool headerFitsFile(const DBFInfo &h, qint64 fileSize)
{
    if (h.nRecords < 0 || h.nRecordLength < 1 || h.nHeaderLength < 32 || h.nFields < 0)
        return false;
    if (qint64(h.nHeaderLength) + qint64(h.nRecords) * qint64(h.nRecordLength) > fileSize)
        return false;
    for (int i = 0; i < h.nFields; ++i)
        if (h.panFieldOffset[i] < 1 || h.panFieldSize[i] < 0 ||
            h.panFieldOffset[i] + h.panFieldSize[i] > h.nRecordLength)
            return false;
    return true;
}

constexpr int kDamaged = -2;

// The record whose two key fields, right-trimmed and joined, equal `key`:
// the raw records are compared at the fields' offsets, deleted ones
// skipped; -1 when none has it, kDamaged when a record does not read.
int findRecord(const DbfTable &t, int no10, int no, const QByteArray &key)
{
    const DBFHandle h = t.handle();
    const int offset10 = h->panFieldOffset[no10], width10 = h->panFieldSize[no10];
    const int offsetNo = h->panFieldOffset[no], widthNo = h->panFieldSize[no];
    const int records = DBFGetRecordCount(h);
    for (int r = 0; r < records; ++r) {
        const char *record = DBFReadTuple(h, r);
        if (!record)
            return kDamaged;
        if (record[0] == '*')
            continue; // deleted
        const QByteArray first = rightTrimmed(record + offset10, width10);
        if (!key.startsWith(first))
            continue;
        if (first + rightTrimmed(record + offsetNo, widthNo) == key)
            return r;
    }
    return -1;
}

QString isoDate(const QString &text)
{
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    if (eightDigits.match(text).hasMatch())
        return text.left(4) + u'-' + text.mid(4, 2) + u'-' + text.mid(6, 2);
    return text;
}

} // namespace

QString readVatInvoiceFolder(const QString &programFolder)
{
    QFile file(QDir(programFolder).filePath(kPathFile));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Five short lines are all that is read; a huge file is not taken in whole.
    QBuffer head;
    head.setData(file.read(64 * 1024));
    head.open(QIODevice::ReadOnly);
    QString folder;
    for (int n = 0; n < 5 && !head.atEnd(); ++n) {
        const QString line = fromGbk(head.readLine()).trimmed();
        const qsizetype at = line.indexOf(kPathKey);
        if (at >= 0)
            folder = programFolder + line.mid(at + kPathKey.size()).trimmed();
    }
    folder.replace(u'\\', u'/');
    return folder;
}

VatInvoiceImport::VatInvoiceImport(Connection &conn, QString folder) : conn_(conn), folder_(std::move(folder).trimmed())
{
}

QString VatInvoiceImport::tableFile(const QString &folder)
{
    return existingFile(QDir(folder).filePath(kTableFile));
}

namespace {

QString unreadable(const QString &file, const QString &cause)
{
    return QStringLiteral("无法读取专用发票数据表 %1 : %2").arg(QDir::toNativeSeparators(file), cause);
}

const QString kDamagedTable = QStringLiteral("专用发票数据表已损坏");

IssuedRecordRead damaged(const QString &file, const QString &detail)
{
    qWarning().noquote() << "Fa_piao" << file << "is damaged:" << detail;
    return {IssuedRecordRead::Failed, {}, kDamagedTable};
}

} // namespace

IssuedRecordRead readIssuedRecord(const QString &folderPath, const QString &vatNumber)
{
    IssuedRecordRead out;
    const QString folderName = folderPath.trimmed();
    const QFileInfo folder(folderName);
    const QString expected = QDir(folderName).filePath(kTableFile);
    if (folderName.isEmpty() || !folder.isDir() || !folder.isReadable()) {
        out.message = unreadable(expected, QStringLiteral("文件夹不存在或不能读取"));
        return out;
    }
    const QString path = VatInvoiceImport::tableFile(folderName);
    if (path.isEmpty()) {
        out.message = unreadable(expected, QStringLiteral("文件不存在"));
        return out;
    }
    if (!QFileInfo(path).isReadable()) {
        out.message = unreadable(path, QStringLiteral("文件不能读取"));
        return out;
    }
    DbfTable t(path);
    if (!t.handle())
        return damaged(path, tLastDbfError);
    if (!headerFitsFile(*t.handle(), QFileInfo(path).size()))
        return damaged(path, QStringLiteral("%1 records of %2 bytes after a header of %3 bytes in a file of %4 bytes")
                                 .arg(t.handle()->nRecords)
                                 .arg(t.handle()->nRecordLength)
                                 .arg(t.handle()->nHeaderLength)
                                 .arg(QFileInfo(path).size()));
    const int no10 = t.field(QStringLiteral("fp_no10")), no = t.field(QStringLiteral("fp_no"));
    if (no10 < 0 || no < 0) {
        out.message = unreadable(path, QStringLiteral("缺少字段 fp_no10 或 fp_no"));
        return out;
    }
    const int record = findRecord(t, no10, no, toGbk(vatNumber.trimmed()));
    if (record == kDamaged)
        return damaged(path, tLastDbfError);
    if (record < 0) {
        out.kind = IssuedRecordRead::NotFound;
        return out;
    }

    IssuedRecord &rec = out.record;
    if (const int dw = t.field(QStringLiteral("fp_dw")); dw >= 0)
        rec.buyer = t.text(record, dw);
    const int mem = t.field(QStringLiteral("fp_mem"));
    // A memo's text lies in a file of its own that is not read.
    if (mem >= 0 && DBFGetNativeFieldType(t.handle(), mem) != 'M')
        rec.remark = t.text(record, mem);
    if (const int date = t.field(QStringLiteral("fp_date")); date >= 0)
        rec.date = isoDate(t.text(record, date));
    if (const int f = t.field(QStringLiteral("fp_rate")); f >= 0)
        rec.rate = t.number(record, f);
    if (rec.rate > Decimal(1))
        rec.rate = rec.rate / Decimal(100);
    for (int slot = 1; slot <= kSlots; ++slot) {
        const int nameField = t.field(QStringLiteral("jiao_%1_1").arg(slot));
        const int modelField = t.field(QStringLiteral("type%1").arg(slot));
        const int discountField = t.field(QStringLiteral("jiao_%1_4").arg(slot));
        const int amountField = t.field(QStringLiteral("jiao_%1_5").arg(slot));
        const int taxField = t.field(QStringLiteral("jiao_%1_7").arg(slot));
        if (nameField < 0 || modelField < 0 || discountField < 0 || amountField < 0 || taxField < 0)
            break; // a table with fewer slots ends here
        rec.goods.append({t.text(record, nameField), t.text(record, modelField), t.number(record, discountField),
                          t.number(record, amountField), t.number(record, taxField)});
    }
    out.kind = IssuedRecordRead::Found;
    return out;
}

VatImportOutcome VatInvoiceImport::import(const QString &vatNumber, long long ownId) const
{
    VatImportOutcome out;
    const auto tell = [&out](const QString &message) {
        out.message = message;
        out.icon = IconInformation;
        return out;
    };
    const QString number = vatNumber.trimmed();
    if (conn_.scalar(QStringLiteral("SELECT InvoiceCode FROM Xs_InvoiceBillMain WHERE InvoiceCodeZy = ? "
                                    "AND InvoiceBillMainID <> ?"),
                     {number, ownId})
            .isValid())
        return tell(QStringLiteral("此增值税发票已经存在!"));

    const IssuedRecordRead read = readIssuedRecord(folder_, number);
    if (read.kind == IssuedRecordRead::Failed) {
        out.message = read.message;
        out.title = QStringLiteral("系统提示");
        out.icon = IconExclamation;
        return out;
    }
    if (read.kind == IssuedRecordRead::NotFound)
        return tell(QStringLiteral("没有此发票号!"));
    const IssuedRecord &rec = read.record;
    RecordSet c = conn_.query(QStringLiteral("SELECT CusCode, CusName, Address, Bank, BankAccount, TaxCode "
                                             "FROM Gy_Customer WHERE CusName = ?"),
                              {rec.buyer});
    if (c.recordCount() == 0)
        return tell(QStringLiteral("找不到对应的客户名(") + rec.buyer + u')');

    IssuedInvoice inv;
    inv.customerCode = c.trimmed(u"CusCode");
    inv.customerName = c.trimmed(u"CusName");
    inv.address = c.trimmed(u"Address");
    inv.bank = c.trimmed(u"Bank");
    inv.bankAccount = c.trimmed(u"BankAccount");
    inv.taxCode = c.trimmed(u"TaxCode");
    inv.remark = rec.remark;
    inv.date = rec.date;
    out.invoice = inv;

    for (const IssuedRecord::Slot &slot : rec.goods) {
        if (slot.name.isEmpty())
            continue;
        RecordSet m = conn_.query(QStringLiteral("SELECT MNumber, MName, Model, SaleUnitName FROM gy_material "
                                                 "WHERE issale = 1 AND MName = ? AND COALESCE(Model, '') = ?"),
                                  {slot.name, slot.model});
        if (m.recordCount() == 0) {
            out.message = QStringLiteral("找不到对应的货物名称(") + slot.name + u')';
            out.icon = IconInformation;
            return out;
        }
        IssuedInvoiceLine l;
        l.wareCode = m.trimmed(u"MNumber");
        l.name = m.trimmed(u"MName");
        l.model = m.trimmed(u"Model");
        l.unit = m.trimmed(u"SaleUnitName");
        l.discount = slot.discount.abs();
        l.amount = slot.amount.abs();
        l.tax = slot.tax.abs();
        l.taxRate = rec.rate;
        out.invoice->lines.append(l);
    }
    out.complete = rec.goods.size() == kSlots;
    return out;
}

} // namespace ly
