#include "sales/invoices/VatInvoiceImport.h"

#include "core/MessageSeam.h"
#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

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

// The record whose two key fields, right-trimmed and joined, equal `key`:
// the raw records are compared at the fields' offsets, deleted ones skipped.
int findRecord(const DbfTable &t, int no10, int no, const QByteArray &key)
{
    const DBFHandle h = t.handle();
    const int fields = DBFGetFieldCount(h);
    int offset10 = 1, offsetNo = 1, width10 = 0, widthNo = 0;
    for (int i = 0, at = 1; i < fields; ++i) {
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h, i, nullptr, &width, &decimals);
        if (i == no10) {
            offset10 = at;
            width10 = width;
        }
        if (i == no) {
            offsetNo = at;
            widthNo = width;
        }
        at += width;
    }
    const int records = DBFGetRecordCount(h);
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(h, r))
            continue;
        const char *record = DBFReadTuple(h, r); // the record just loaded, not read again
        if (!record)
            continue;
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
    QString folder;
    for (int n = 0; n < 5 && !file.atEnd(); ++n) {
        const QString line = fromGbk(file.readLine()).trimmed();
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

VatImportOutcome VatInvoiceImport::import(const QString &vatNumber, long long ownId) const
{
    VatImportOutcome out;
    const auto tell = [&out](const QString &message) {
        out.message = message;
        out.icon = IconInformation;
        return out;
    };
    const auto fail = [&out](const QString &file, const QString &cause) {
        out.message = QStringLiteral("无法读取专用发票数据表 %1 : %2").arg(QDir::toNativeSeparators(file), cause);
        out.title = QStringLiteral("系统提示");
        out.icon = IconExclamation;
        return out;
    };
    const QString number = vatNumber.trimmed();
    if (conn_.scalar(QStringLiteral("SELECT InvoiceCode FROM Xs_InvoiceBillMain WHERE InvoiceCodeZy = ? "
                                    "AND InvoiceBillMainID <> ?"),
                     {number, ownId})
            .isValid())
        return tell(QStringLiteral("此增值税发票已经存在!"));

    const QFileInfo folder(folder_);
    const QString expected = QDir(folder_).filePath(kTableFile);
    if (folder_.isEmpty() || !folder.isDir() || !folder.isReadable())
        return fail(expected, QStringLiteral("文件夹不存在或不能读取"));
    const QString path = tableFile(folder_);
    if (path.isEmpty())
        return fail(expected, QStringLiteral("文件不存在"));
    DbfTable t(path);
    if (!t.handle())
        return fail(path, tLastDbfError.isEmpty() ? QStringLiteral("不是可读的dBase数据表") : tLastDbfError);
    const int no10 = t.field(QStringLiteral("fp_no10")), no = t.field(QStringLiteral("fp_no"));
    if (no10 < 0 || no < 0)
        return fail(path, QStringLiteral("缺少字段 fp_no10 或 fp_no"));

    const int record = findRecord(t, no10, no, toGbk(number));
    if (record < 0)
        return tell(QStringLiteral("没有此发票号!"));
    const int dw = t.field(QStringLiteral("fp_dw"));
    const QString buyer = dw < 0 ? QString() : t.text(record, dw);
    RecordSet c = conn_.query(QStringLiteral("SELECT CusCode, CusName, Address, Bank, BankAccount, TaxCode "
                                             "FROM Gy_Customer WHERE CusName = ?"),
                              {buyer});
    if (c.recordCount() == 0)
        return tell(QStringLiteral("找不到对应的客户名(") + buyer + u')');

    IssuedInvoice inv;
    inv.customerCode = c.trimmed(u"CusCode");
    inv.customerName = c.trimmed(u"CusName");
    inv.address = c.trimmed(u"Address");
    inv.bank = c.trimmed(u"Bank");
    inv.bankAccount = c.trimmed(u"BankAccount");
    inv.taxCode = c.trimmed(u"TaxCode");
    const int mem = t.field(QStringLiteral("fp_mem"));
    // A memo's text lies in a file of its own that is not read.
    if (mem >= 0 && DBFGetNativeFieldType(t.handle(), mem) != 'M')
        inv.remark = t.text(record, mem);
    const int date = t.field(QStringLiteral("fp_date"));
    if (date >= 0)
        inv.date = isoDate(t.text(record, date));
    Decimal rate;
    if (const int f = t.field(QStringLiteral("fp_rate")); f >= 0)
        rate = t.number(record, f);
    if (rate > Decimal(1))
        rate = rate / Decimal(100);
    out.invoice = inv;

    for (int slot = 1; slot <= kSlots; ++slot) {
        const int nameField = t.field(QStringLiteral("jiao_%1_1").arg(slot));
        const int modelField = t.field(QStringLiteral("type%1").arg(slot));
        const int discountField = t.field(QStringLiteral("jiao_%1_4").arg(slot));
        const int amountField = t.field(QStringLiteral("jiao_%1_5").arg(slot));
        const int taxField = t.field(QStringLiteral("jiao_%1_7").arg(slot));
        if (nameField < 0 || modelField < 0 || discountField < 0 || amountField < 0 || taxField < 0)
            return out; // a table with fewer slots ends the import here
        const QString name = t.text(record, nameField);
        if (name.isEmpty())
            continue;
        RecordSet m = conn_.query(QStringLiteral("SELECT MNumber, MName, Model, SaleUnitName FROM gy_material "
                                                 "WHERE issale = 1 AND MName = ? AND COALESCE(Model, '') = ?"),
                                  {name, t.text(record, modelField)});
        if (m.recordCount() == 0) {
            out.message = QStringLiteral("找不到对应的货物名称(") + name + u')';
            out.icon = IconInformation;
            return out;
        }
        IssuedInvoiceLine l;
        l.wareCode = m.trimmed(u"MNumber");
        l.name = m.trimmed(u"MName");
        l.model = m.trimmed(u"Model");
        l.unit = m.trimmed(u"SaleUnitName");
        l.discount = t.number(record, discountField).abs();
        l.amount = t.number(record, amountField).abs();
        l.tax = t.number(record, taxField).abs();
        l.taxRate = rate;
        out.invoice->lines.append(l);
    }
    out.complete = true;
    return out;
}

} // namespace ly
