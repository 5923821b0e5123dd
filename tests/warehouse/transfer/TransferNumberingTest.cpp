#include "basedata/BillNumberWindow.h"
#include "core/DocumentOpen.h"
#include "db/Connection.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "warehouse/no-source/NoSourceFixture.h"
#include "warehouse/transfer/Transfer.h"
#include "widgets/Grid.h"

#include <QLineEdit>

namespace {

// The warehouse documents' bill codes that share one id family, and the transfer's.
const QStringList kInOutCodes{QStringLiteral("1201"), QStringLiteral("1202"), QStringLiteral("1203"),
                              QStringLiteral("1204"), QStringLiteral("1205"), QStringLiteral("1206"),
                              QStringLiteral("1211"), QStringLiteral("1212")};
const QString kTransferCode = QStringLiteral("1207");

} // namespace

// The warehouse documents' account set before its first document, with the
// numbering settings window on its session.
class DbTransferNumbering : public WarehouseWindowTest<NoSourceDbTest, ly::Gy_BillNumber> {
protected:
    ly::Gy_BillNumber &numbering()
    {
        window_ = std::make_unique<ly::Gy_BillNumber>();
        window_->loadWindow();
        return *window_;
    }
    int rowOf(const QString &billCode) const
    {
        return window_->WglrGrid->FindRow(billCode, window_->WglrGrid->FixedRows(), window_->colOf(u"002"));
    }
    // Whether the prefix cell of the bill code's row opens its editor.
    bool opensEditor(const QString &billCode)
    {
        window_->WglrGrid->setRow(rowOf(billCode));
        window_->WglrGrid->setCol(window_->colOf(u"005"));
        window_->ShowCellEditor();
        return window_->editorOpen();
    }
    long long idNow(const QString &billCode)
    {
        return conn().scalar(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = ?"), {billCode}).toLongLong();
    }
};

// The set's first transfer refused by a write after its checks: on a shared
// server its ids were taken beside its transaction, yet no document of the
// transfers or of the eight in and out bill codes exists, and the numbering
// of all of them stays editable; an edit is stored. The first document of the
// eight (a receipt) makes their rows read-only, and the transfer's stays.
TEST_F(DbTransferNumbering, AFailedFirstTransferLeavesItsBillTypesEditable)
{
    ly::TransferDraft d;
    d.warehouse1 = QStringLiteral("01");
    d.warehouse2 = QStringLiteral("02");
    d.date = QDate(2024, 4, 15);
    ly::TransferLine l;
    l.material = QStringLiteral("M1");
    l.quantity = *ly::Decimal::parse(QStringLiteral("4"));
    l.area1 = QStringLiteral("A1");
    l.price = *ly::Decimal::parse(QStringLiteral("2"));
    l.money = l.quantity * l.price;
    d.lines = {l};
    conn().setStatementTrace([](const ly::TracedStatement &s) {
        if (s.sql.startsWith(QStringLiteral("INSERT INTO KF_MoveMain"), Qt::CaseInsensitive))
            throw ly::DbError(ly::DbError::Other, QStringLiteral("refused"));
    });
    const ly::BillOutcome o = ly::TransferStore(conn(), context()).save(d);
    conn().setStatementTrace({});
    EXPECT_EQ(o.message, ly::kWarehouseSaveFailed);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain")).toLongLong(), 0);
    if (isPostgres()) {
        EXPECT_GT(idNow(QStringLiteral("1201")), 1) << "the ids went beside the transaction";
        EXPECT_GT(idNow(kTransferCode), 1);
    }

    numbering();
    for (const QString &code : kInOutCodes + QStringList{kTransferCode}) {
        EXPECT_TRUE(opensEditor(code)) << code.toStdString();
        window_->HideCellEditors();
    }
    ASSERT_TRUE(opensEditor(QStringLiteral("1202")));
    window_->Ydtext->setText(QStringLiteral("CP"));
    window_->WglrGrid->setRow(rowOf(kTransferCode));
    EXPECT_TRUE(window_->RowSaved());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Profix FROM Gy_BillNumber WHERE BillCode = '1202'")).toString().trimmed(),
              QStringLiteral("CP"));
    EXPECT_TRUE(ui->messages().isEmpty());

    receipt({{"M1", "10", "A1"}});
    window_->LoadRecords();
    for (const QString &code : kInOutCodes)
        EXPECT_FALSE(opensEditor(code)) << code.toStdString();
    EXPECT_TRUE(opensEditor(kTransferCode));
}
