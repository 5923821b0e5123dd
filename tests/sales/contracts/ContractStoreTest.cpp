/*
 * Runs the saving, loading, deleting and filling of sales contracts against a real database
 * connection. A test builds a draft with the fixture helpers, changes header fields or line cells,
 * passes it to the store, then checks the outcome's message and the stored rows, often by direct
 * SQL so that a fault shared by save and load cannot hide. The second half starts from audited
 * quotations, which fill a draft before it is saved. Several checks count whole tables, so they
 * need a database without contracts at the start of each test.
 */
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractFixture.h"
#include "sales/quotations/QuotationActions.h"

#include <chrono>
#include <future>

using ly::BillOutcome;
using ly::ContractDraft;
using ly::SaveMode;

class DbContractStore : public ContractDbTest {};

// The draft is changed in place by the save: its id and its number are read from d afterwards, and
// both later queries and the reload depend on them.
TEST_F(DbContractStore, ANewContractIsStoredUnderItsTakenNumberAndLoadsBack)
{
    ContractDraft d = contract({QStringLiteral("M001"), QStringLiteral("M002")});
    // A number typed by hand must lose against the one the save takes, so this text has to be gone
    // from the draft afterwards.
    d.header.setField(ly::CFieldCode, QStringLiteral("typed over"));
    d.lines[0].setCell(u"012", QStringLiteral("2024-04-15"));
    d.lines[1].setCell(u"013", QStringLiteral(" 加急 "));
    const BillOutcome o = contracts().save(d, SaveMode::New, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    const QString number = d.header.fieldText(ly::CFieldCode);
    EXPECT_NE(number, QStringLiteral("typed over"));
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号：") + number);

    EXPECT_EQ(contractColumn(d.id, QStringLiteral("Maker")).toString(), QStringLiteral("张经理"));
    // Header fields left empty are stored as NULL, not as an empty string or zero.
    EXPECT_TRUE(contractColumn(d.id, QStringLiteral("Ernest")).isNull());
    EXPECT_TRUE(contractColumn(d.id, QStringLiteral("CloseDate")).isNull());
    EXPECT_TRUE(contractColumn(d.id, QStringLiteral("ContractTypeCode")).isNull());
    EXPECT_TRUE(contractColumn(d.id, QStringLiteral("PayCode")).isNull());
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("QuotationMainID")).toLongLong(), 0);
    ly::RecordSet lines = conn().query(QStringLiteral("SELECT * FROM XS_ContractSub WHERE ContractMainId = ? "
                                                      "ORDER BY ContractSubId"),
                                       {d.id});
    ASSERT_EQ(lines.recordCount(), 2);
    // The query sorts by ContractSubId, so the cursor stands on the M001 line here and on the M002
    // line after moveNext.
    EXPECT_EQ(lines.date(u"PrepareDate"), QDate(2024, 4, 15));
    EXPECT_EQ(lines.dec(u"capitalWholeMoney").toString(), QStringLiteral("819")); // 117 x 7
    lines.moveNext();
    EXPECT_TRUE(lines.isNull(u"PrepareDate"));
    // The remark keeps its leading and trailing blanks; the save does not trim it.
    EXPECT_EQ(lines.text(u"Remark"), QStringLiteral(" 加急 "));

    const std::optional<ContractDraft> back = contracts().load(d.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->header.fieldText(ly::CFieldCustomer), QStringLiteral("深圳华强电子"));
    // A header field carries a shown text and a tag: for the customer the name is the text and the
    // code is the tag, and both must survive the round trip.
    EXPECT_EQ(back->header.fieldTag(ly::CFieldCustomer), QStringLiteral("C001"));
    EXPECT_EQ(back->header.fieldText(ly::CFieldFinishDate), QStringLiteral("2024-06-30"));
    // The NULL columns checked above come back as empty text, so an empty field stays empty
    // through save and load.
    EXPECT_EQ(back->header.fieldText(ly::CFieldErnest), QString());
    EXPECT_EQ(back->header.fieldTag(ly::CFieldQuotation), QString());
    ASSERT_EQ(back->lines.size(), 2);
    EXPECT_EQ(back->lines[0].cell(u"002"), QStringLiteral("LM358DR"));
    EXPECT_EQ(back->lines[0].cell(u"006"), QStringLiteral("11.7"));
    EXPECT_EQ(back->lines[1].cell(u"012"), QString());
}

TEST_F(DbContractStore, AnEditRewritesTheHeaderAndRenumbersTheLines)
{
    // Three lines are needed so that one can be taken from the middle, which leaves a gap in the
    // numbering for the edit to close.
    ContractDraft d = contract({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
    d.header.setField(ly::CFieldErnest, QStringLiteral("500.555"));
    // The tag chooses the direction of the conversion. With "1" the amount is divided by the rate,
    // as the 14.63 below shows; the 117 x 7 of the first test is the multiplying case.
    d.header.setField(ly::CFieldExchangeRate, QStringLiteral("8"), QStringLiteral("1"));
    // A deposit of more decimals than the account keeps is refused, never rounded.
    const ly::BillOutcome beyond = contracts().save(d, ly::SaveMode::New, {});
    // The outcome also names the offending field, not just the message. The refused draft stays
    // usable: only the deposit is corrected before it is saved again.
    EXPECT_EQ(beyond.message, QStringLiteral("录入数据超出允许范围!"));
    EXPECT_EQ(beyond.field, ly::CFieldErnest);
    d.header.setField(ly::CFieldErnest, QStringLiteral("500.56"));
    saveContract(d);
    EXPECT_EQ(ly::Decimal::fromVariant(contractColumn(d.id, QStringLiteral("Ernest"))).toString(),
              QStringLiteral("500.56"));
    // 117 / 8 is 14.625, which is rounded up to 14.63. Computed amounts are rounded, while a typed
    // deposit with too many decimals is refused.
    EXPECT_EQ(ly::Decimal::fromVariant(value(QStringLiteral("SELECT capitalWholeMoney FROM XS_ContractSub "
                                                            "WHERE ContractMainId = ? AND ContractSubId = 1"),
                                             {d.id}))
                  .toString(),
              QStringLiteral("14.63")); // 117 / 8, to the amount decimals
    const QString number = d.header.fieldText(ly::CFieldCode);

    // The edit works on a second copy, so d keeps the state from before it and can play the
    // outdated editor further down.
    ContractDraft edit = *contracts().load(d.id);
    // Drops M002. M003 held line number 3 and must be stored as number 2 after the save.
    edit.lines.removeAt(1);
    edit.header.setField(ly::CFieldErnest, QString()); // emptied: no deposit any more
    edit.header.setField(ly::CFieldRemark, QStringLiteral("改"));
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    // The edit is saved under another user's context, so the check on Maker below proves that an
    // edit keeps the original maker instead of writing the editor.
    const BillOutcome o = ly::ContractStore(conn(), context(QStringLiteral("002"))).save(edit, SaveMode::Edit, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("Maker")).toString(), QStringLiteral("张经理"));
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("ContractCode")).toString(), number);
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("Remark")).toString(), QStringLiteral("改"));
    EXPECT_TRUE(contractColumn(d.id, QStringLiteral("Ernest")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT WareCode FROM XS_ContractSub WHERE ContractMainId = ? AND ContractSubId = 2"),
                    {d.id})
                  .toString(),
              QStringLiteral("M003"));
    // Two rows in the whole table mean the three old lines were replaced, not left beside the new
    // ones.
    EXPECT_EQ(count(QStringLiteral("XS_ContractSub")), 2);

    // An editor who loaded before that save is refused; so is one of an audited contract.
    EXPECT_EQ(contracts().save(d, SaveMode::Edit, {}).message, ly::kDocumentChangedMessage);
    // Loaded after the edit, so this copy is not outdated by it; the refusal that follows comes
    // from the audit alone.
    ContractDraft fresh = *contracts().load(d.id);
    ASSERT_TRUE(ly::ContractActions(conn(), context()).audit(d.id));
    EXPECT_EQ(contracts().save(fresh, SaveMode::Edit, {}).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("Checker")).toString(), QStringLiteral("张经理"));
}

TEST_F(DbContractStore, TheSaveRefusesWhatCannotBeStored)
{
    // One refusal: change spoils a valid draft in one place, and message is the exact UTF-8 text
    // expected back. The name only labels a failing case in the test output.
    struct Case {
        const char *name;
        std::function<void(ContractDraft &)> change;
        const char *message;
    };
    const Case cases[] = {
        {"due before signed", [](ContractDraft &d) { d.header.setField(ly::CFieldFinishDate, QStringLiteral("2024-04-14")); },
         "合同到期日不能小于合同日期!"},
        {"planned day before", [](ContractDraft &d) { d.lines[1].setCell(u"012", QStringLiteral("2024-04-14")); },
         "(第 2 条单据分录)-预发货日期必须大于等于合同日期!"},
        {"no currency", [](ContractDraft &d) { d.header.setField(ly::CFieldCurrency, QString()); }, "币种不能为空!"},
        {"rate 0", [](ContractDraft &d) { d.header.setField(ly::CFieldExchangeRate, QStringLiteral("0"), QStringLiteral("1")); },
         "汇率必须大于零!"},
        {"rate no number", [](ContractDraft &d) { d.header.setField(ly::CFieldExchangeRate, QStringLiteral("1e400")); },
         "汇率必须大于零!"},
        {"deposit no number", [](ContractDraft &d) { d.header.setField(ly::CFieldErnest, QStringLiteral("12abc")); },
         "定金必须为数字!"},
        {"same material twice", [](ContractDraft &d) { d.lines[1].setCell(u"001", QStringLiteral("m001")); },
         "(第 2 条单据分录)-不能重复录入货物编码!"},
        {"material gone", [](ContractDraft &d) { d.lines[0].setCell(u"001", QStringLiteral("X9")); },
         "(第 1 条单据分录)-此存货编码不存在!"},
        {"quantity no number", [](ContractDraft &d) { d.lines[0].setCell(u"005", QStringLiteral("1e15")); },
         "(第 1 条单据分录)-数量必须为数字!"},
        {"tax -100%", [](ContractDraft &d) { d.lines[0].setCell(u"008", QStringLiteral("-1")); },
         "(第 1 条单据分录)-税率不能为-100%!"},
        {"no lines", [](ContractDraft &d) { d.lines.clear(); }, "单据分录行数不能为零!"},
    };
    for (const Case &c : cases) {
        // A fresh draft for each case, otherwise the faults would pile up and an earlier one could
        // answer for a later one.
        ContractDraft d = contract({QStringLiteral("M001"), QStringLiteral("M002")});
        c.change(d);
        const BillOutcome o = contracts().save(d, SaveMode::New, {});
        EXPECT_FALSE(o) << c.name;
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.name;
    }
    // A closed sales period: the period check tells the operator itself.
    ContractDraft closed = contract();
    closed.header.setField(ly::CFieldDate, QStringLiteral("2024-03-10"));
    // The answer has to be queued before the save, which raises the message box itself. The text
    // is therefore looked up in the box's history and not in the outcome.
    ui->answer(ly::ResultOk);
    EXPECT_FALSE(contracts().save(closed, SaveMode::New, {}));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("当前单据日期所在的会计期间已经结帐!"));
    // Covers the table of cases as well: none of the refused saves left a header row behind.
    EXPECT_EQ(count(QStringLiteral("XS_ContractMain")), 0);
}

// A remark the header cannot hold is refused before the contract takes its
// number and id: neither counter moves (on a shared server an id taken
// beside the save would stay taken), and the next save gets the id that was
// next before.
TEST_F(DbContractStore, ARemarkTooLongTakesNeitherNumberNorId)
{
    // A lambda and not a value, because the counter is read again after each step. It holds the
    // next id to be given out, which is why the last check expects the saved contract to get
    // exactly this id.
    const auto idNow = [this] {
        return conn().scalar(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1411'")).toLongLong();
    };
    // Sums the counter over its rows; COALESCE turns the NULL of an empty sum into 0, so it also
    // works before any number was taken.
    const auto numbers = [this] {
        return conn().scalar(QStringLiteral("SELECT COALESCE(SUM(NowNumber), 0) FROM Gy_Maxnum WHERE BillCode = '1411'"))
            .toLongLong();
    };
    const long long id = idNow(), number = numbers();
    ContractDraft d = contract();
    // One character over the limit; the 255 further down are the longest remark that fits. The
    // limit counts characters and not bytes, since this one takes several bytes in UTF-8.
    d.header.setField(ly::CFieldRemark, QString(256, u'备'));
    const BillOutcome o = contracts().save(d, SaveMode::New, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("单据表头录入数据超出允许范围!"));
    EXPECT_EQ(idNow(), id);
    EXPECT_EQ(numbers(), number);
    EXPECT_EQ(count(QStringLiteral("XS_ContractMain")), 0);

    d.header.setField(ly::CFieldRemark, QString(255, u'备'));
    saveContract(d);
    EXPECT_EQ(d.id, id);
}

TEST_F(DbContractStore, OnlyAnUnauditedContractIsDeletedAndThePriceListStays)
{
    const long long id = saveContract();
    ASSERT_TRUE(ly::ContractActions(conn(), context()).audit(id));
    // The check made before editing and the delete itself give the same refusal for an audited
    // contract.
    EXPECT_EQ(contracts().checkEditable(id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(contracts().remove(id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    ASSERT_TRUE(ly::ContractActions(conn(), context()).unaudit(id));
    const BillOutcome o = contracts().remove(id);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("XS_ContractMain")), 0);
    EXPECT_EQ(count(QStringLiteral("XS_ContractSub")), 0);
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList")), 1);
    // Deleting the same id a second time is reported as deleted by someone else, not passed over
    // as a success.
    EXPECT_EQ(contracts().remove(id).message, QStringLiteral("该单据可能被其他用户删除!"));
    // An id without a row passes this check, so a success here does not prove that the contract
    // exists.
    EXPECT_TRUE(contracts().checkEditable(id));
}

// ---------------------------------------------------------------- fill

class DbContractFill : public ContractDbTest {
protected:
    // Saves a quotation for the given materials, audits it and returns its id. EXPECT is used
    // because the ASSERT macros return without a value and do not compile in a function that
    // returns one.
    long long auditedQuotation(const QStringList &materials)
    {
        ly::QuotationDraft q = quotation(materials);
        q.header.setField(ly::QFieldRemark, QStringLiteral("报价备注"));
        saveQuotation(q);
        EXPECT_TRUE(ly::QuotationActions(conn(), context()).audit(q.id));
        return q.id;
    }
    // The fill looks a quotation up by its number, while the tests hold its id.
    QString quotationNumber(long long id)
    {
        return value(QStringLiteral("SELECT QuotationCode FROM XS_QuotationMain WHERE QuotationMainId = ?"), {id})
            .toString();
    }
};

TEST_F(DbContractFill, TheFillReplacesHeaderTermsAndEveryLine)
{
    // The longer quotation is filled first, so lines left over from it would show after the
    // shorter one.
    const long long three = auditedQuotation({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
    const long long one = auditedQuotation({QStringLiteral("M003")});

    ContractDraft d = contract({QStringLiteral("M001")});
    d.header.setField(ly::CFieldCode, QStringLiteral("HT-preview"));
    // The quotation supplies no value for this field or the next, so the fill must clear them; the
    // contract's own number, date and maker stay.
    d.header.setField(ly::CFieldBuyerSigner, QStringLiteral("王"));
    d.header.setField(ly::CFieldType, QStringLiteral("框架"), QStringLiteral("01"));
    ASSERT_TRUE(ly::fillContractFromQuotation(conn(), quotationNumber(three), d));
    EXPECT_EQ(d.lines.size(), 3);
    ASSERT_TRUE(ly::fillContractFromQuotation(conn(), quotationNumber(one), d));
    ASSERT_EQ(d.lines.size(), 1) << "nothing of the earlier fill stays";
    EXPECT_EQ(d.lines[0].cell(u"001"), QStringLiteral("M003"));
    EXPECT_EQ(d.lines[0].cell(u"011"), QStringLiteral("100"));
    const ly::ContractHeader &h = d.header;
    EXPECT_EQ(h.fieldText(ly::CFieldCode), QStringLiteral("HT-preview"));
    EXPECT_EQ(h.fieldText(ly::CFieldDate), QStringLiteral("2024-04-15"));
    // The quotation field keeps the id in its tag, and the save below writes that id to
    // QuotationMainID.
    EXPECT_EQ(h.fieldTag(ly::CFieldQuotation), QString::number(one));
    EXPECT_EQ(h.fieldTag(ly::CFieldCustomer), QStringLiteral("C001"));
    EXPECT_EQ(h.fieldText(ly::CFieldExchangeRate), QStringLiteral("7"));
    EXPECT_EQ(h.fieldTag(ly::CFieldExchangeRate), QStringLiteral("0"));
    EXPECT_EQ(h.fieldText(ly::CFieldRemark), QStringLiteral("报价备注"));
    EXPECT_EQ(h.fieldText(ly::CFieldMaker), QStringLiteral("张经理"));
    EXPECT_EQ(h.fieldText(ly::CFieldBuyerSigner), QString());
    EXPECT_EQ(h.fieldTag(ly::CFieldType), QString());
    EXPECT_EQ(h.fieldText(ly::CFieldFinishDate), QString());

    ASSERT_TRUE(contracts().save(d, SaveMode::New, {}));
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("QuotationMainID")).toLongLong(), one);
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("QuotationCode")).toString(), quotationNumber(one));
    // The contract now keeps the quotation audited.
    EXPECT_EQ(ly::QuotationActions(conn(), context()).unaudit(one).message,
              QStringLiteral("该报价单已产生合同,不允许弃审!"));
}

TEST_F(DbContractFill, OnlyAnAuditedOpenQuotationFillsOrSaves)
{
    const long long unaudited = saveQuotation();
    const long long open = auditedQuotation({QStringLiteral("M002")});
    ContractDraft d = contract();
    // Kept for comparison, since the fill works directly on the draft it is given.
    const ContractDraft before = d;
    EXPECT_EQ(ly::fillContractFromQuotation(conn(), QStringLiteral("nope"), d).message,
              QStringLiteral("此报价单号不存在!"));
    EXPECT_EQ(ly::fillContractFromQuotation(conn(), quotationNumber(unaudited), d).message,
              QStringLiteral("此报价单已经被关闭或未被审核!"));
    EXPECT_EQ(d.lines.size(), before.lines.size());
    EXPECT_EQ(d.header.fieldText(ly::CFieldQuotation), QString()) << "a refusal changes nothing";

    // Closed between the fill and the save: the save re-checks it under its lock.
    ASSERT_TRUE(ly::fillContractFromQuotation(conn(), quotationNumber(open), d));
    ASSERT_TRUE(ly::QuotationActions(conn(), context()).close(open, [] { return QStringLiteral("作废"); }));
    EXPECT_EQ(contracts().save(d, SaveMode::New, {}).message, QStringLiteral("此报价单已经被关闭或未被审核!"));
    EXPECT_EQ(count(QStringLiteral("XS_ContractMain")), 0);
}

TEST_F(DbContractFill, AQuotationsUnauditWaitsForAContractBeingSavedFromIt)
{
    const long long q = auditedQuotation({QStringLiteral("M001")});
    ContractDraft d = contract();
    ASSERT_TRUE(ly::fillContractFromQuotation(conn(), quotationNumber(q), d));
    const ly::ConnectionParams p = params();
    // Declared outside the block on purpose. The destructor of a future from std::async waits for
    // its thread, and that thread waits for the lock, so the transaction has to end first, even
    // when the block is left early.
    std::future<BillOutcome> unaudit;
    {
        // The contract's save holds the quotation's lock until it commits:
        // the same steps on this connection, stopped before the commit.
        ly::Transaction t(conn());
        conn().query(QStringLiteral("SELECT Checker FROM XS_QuotationMain WHERE QuotationMainId = ?") +
                         conn().dialect().forUpdate(),
                     {q});
        // Just enough of a contract row for the unaudit to find the link. Until the commit the
        // other connection cannot rely on it and has to wait for the lock.
        conn().insertRow(QStringLiteral("XS_ContractMain"), {{QStringLiteral("ContractMainId"), 88},
                                                             {QStringLiteral("ContractCode"), QStringLiteral("HT88")},
                                                             {QStringLiteral("QuotationMainID"), q}});
        const ly::SalesOrderContext ctx = context();
        // std::launch::async forces a real thread; a deferred call would run only at get(). The
        // thread opens its own connection, because a session is not blocked by its own locks, and
        // captures copies, so it shares nothing with this one.
        unaudit = std::async(std::launch::async, [p, ctx, q] {
            ly::Connection c;
            c.open(p);
            return ly::QuotationActions(c, ctx).unaudit(q);
        });
        // Still unfinished after 300 ms means the unaudit is held up. The message read after the
        // commit then shows that it saw the new contract once the lock was free.
        EXPECT_EQ(unaudit.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        t.commit();
    }
    EXPECT_EQ(unaudit.get().message, QStringLiteral("该报价单已产生合同,不允许弃审!"));

    // The other way round: unaudited before the save, the save is refused.
    const long long other = auditedQuotation({QStringLiteral("M002")});
    ContractDraft late = contract();
    ASSERT_TRUE(ly::fillContractFromQuotation(conn(), quotationNumber(other), late));
    // The draft still carries the link from the fill, so only a new look at the quotation during
    // the save can notice that its audit is gone.
    ASSERT_TRUE(ly::QuotationActions(conn(), context()).unaudit(other));
    EXPECT_EQ(contracts().save(late, SaveMode::New, {}).message, QStringLiteral("此报价单已经被关闭或未被审核!"));
}
