#include "sales/invoices/VatInvoiceImport.h"

#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "sales/invoices/DbaseValues.h"
#include "sales/invoices/InvoiceStore.h"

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
    char type(int field) const { return DBFGetNativeFieldType(handle_, field); }
    QString fieldName(int field) const
    {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(handle_, field, name, nullptr, nullptr);
        return QString::fromLatin1(name);
    }
    // The field's bytes in the record; empty when the record does not read.
    QByteArrayView bytes(int record, int field) const
    {
        const char *tuple = DBFReadTuple(handle_, record);
        if (!tuple)
            return {};
        return QByteArrayView(tuple + handle_->panFieldOffset[field], handle_->panFieldSize[field]);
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

// A field whose value does not read as its type, named as the table names it.
QString unreadableField(const QString &name)
{
    return kDamagedTable + QStringLiteral(": 字段 %1 的值无法读取").arg(name);
}

// A value of the record that does not read ends the reading: the table is
// refused in the program's words, never taken as a value it does not hold.
struct Refusal {
    QString message;
};

// The version byte of a dBase table: the FoxPro family keeps its memos in
// an .fpt file, dBase IV in a .dbt of its own layout, dBase III in a plain
// .dbt.
dbase::MemoFile memoKindOf(const QString &tablePath)
{
    QFile f(tablePath);
    char version = 0;
    if (f.open(QIODevice::ReadOnly))
        f.getChar(&version);
    switch (quint8(version)) {
    case 0x30: case 0x31: case 0x32: case 0xf5: case 0xfb: return dbase::MemoFile::FoxPro;
    case 0x8b: case 0x8e: case 0xcb: return dbase::MemoFile::DBase4;
    default: return dbase::MemoFile::DBase3;
    }
}

// The fields of one record, each read by the type the table gives it.
class RecordReader {
public:
    RecordReader(const DbfTable &table, int record, QString tablePath)
        : t_(table), record_(record), path_(std::move(tablePath))
    {
    }

    QString text(int field) const
    {
        if (t_.type(field) == 'M')
            return fromGbk(memo(field)).trimmed();
        const std::optional<QByteArray> v = dbase::textValue(t_.type(field), bytes(field));
        if (!v)
            refuseField(field);
        return fromGbk(*v).trimmed();
    }
    Decimal number(int field) const
    {
        const std::optional<Decimal> v = dbase::numberValue(t_.type(field), bytes(field));
        if (!v)
            refuseField(field);
        return *v;
    }

private:
    QByteArrayView bytes(int field) const
    {
        const QByteArrayView b = t_.bytes(record_, field);
        if (b.isNull())
            throw Refusal{damaged(path_, tLastDbfError).message};
        return b;
    }
    [[noreturn]] void refuseField(int field) const
    {
        const QByteArrayView b = bytes(field);
        qWarning().noquote() << "Fa_piao" << path_ << "record" << record_ << "field" << t_.fieldName(field) << "of type"
                             << QString(QLatin1Char(t_.type(field))) << "does not read:" << b.toByteArray().toHex();
        throw Refusal{unreadableField(t_.fieldName(field))};
    }
    // The memo's text from the table's memo file, which lies beside it
    // under its name.
    QByteArray memo(int field) const
    {
        const std::optional<quint32> block = dbase::memoBlock(bytes(field));
        if (!block)
            refuseField(field);
        const dbase::MemoFile kind = memoKindOf(path_);
        const QFileInfo table(path_);
        const bool upper = table.suffix() == table.suffix().toUpper();
        const QString suffix = kind == dbase::MemoFile::FoxPro ? QStringLiteral("fpt") : QStringLiteral("dbt");
        const QString expected = table.dir().filePath(table.completeBaseName() + u'.' + (upper ? suffix.toUpper() : suffix));
        const QString memoPath = existingFile(expected);
        if (memoPath.isEmpty())
            throw Refusal{unreadable(expected, QStringLiteral("文件不存在"))};
        QFile file(memoPath);
        if (!file.open(QIODevice::ReadOnly))
            throw Refusal{unreadable(memoPath, QStringLiteral("文件不能读取"))};
        if (*block == 0)
            return {};
        const qint64 size = file.size();
        const uchar *data = size > 0 ? file.map(0, size) : nullptr;
        if (size > 0 && !data)
            throw Refusal{unreadable(memoPath, QStringLiteral("文件不能读取"))};
        const std::optional<QByteArray> text =
            dbase::memoText(kind, QByteArrayView(reinterpret_cast<const char *>(data), size), *block);
        if (!text)
            throw Refusal{damaged(memoPath, QStringLiteral("the memo of block %1 lies beyond the file or is no text")
                                                .arg(*block))
                              .message};
        return *text;
    }

    const DbfTable &t_;
    int record_;
    QString path_;
};

bool textKey(char type) { return type == 'C' || type == 'N' || type == 'F' || type == 'D'; }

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
    // The key is compared as the characters the record holds.
    for (const int key : {no10, no})
        if (!textKey(t.type(key)))
            return {IssuedRecordRead::Failed, {}, unreadableField(t.fieldName(key))};
    const int record = findRecord(t, no10, no, toGbk(vatNumber.trimmed()));
    if (record == kDamaged)
        return damaged(path, tLastDbfError);
    if (record < 0) {
        out.kind = IssuedRecordRead::NotFound;
        return out;
    }

    try {
        const RecordReader r(t, record, path);
        IssuedRecord &rec = out.record;
        if (const int dw = t.field(QStringLiteral("fp_dw")); dw >= 0)
            rec.buyer = r.text(dw);
        if (const int mem = t.field(QStringLiteral("fp_mem")); mem >= 0)
            rec.remark = r.text(mem);
        if (const int date = t.field(QStringLiteral("fp_date")); date >= 0)
            rec.date = isoDate(r.text(date));
        if (const int f = t.field(QStringLiteral("fp_rate")); f >= 0)
            rec.rate = r.number(f);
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
            // An empty slot's other fields are not read, as the import takes nothing from them.
            const QString name = r.text(nameField);
            if (name.isEmpty())
                rec.goods.append(IssuedRecord::Slot{});
            else
                rec.goods.append({name, r.text(modelField), r.number(discountField), r.number(amountField),
                                  r.number(taxField)});
        }
    } catch (const Refusal &refusal) {
        return {IssuedRecordRead::Failed, {}, refusal.message};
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
    if (vatInvoiceNumberTaken(conn_, number, ownId))
        return tell(kVatNumberTaken);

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
