#pragma once
#include "core/BillOutcome.h"
#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "sales/deliveries/Delivery.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/SalesPeriodGuard.h"

#include <QVariantMap>
#include <functional>
#include <utility>

namespace ly {

// The header fields both documents of Xs_ConsignBillMain have, by their
// index in the document's own header.
struct ConsignFields {
    int date;
    int code;
    int sellType;
    int customer;
    int dept;
    int person;
    int currency;
    int rate; // hidden: conversion flag "1" divide, "0" multiply
    int fetchPerson;
    int warehouse;
    int remark;
    int maker;
    int checker;
};

// Amounts in the standard currency. A document without a currency is in the
// standard currency itself: its standard amounts are its amounts.
struct StandardConversion {
    Decimal rate = Decimal(1);
    QString flag = QStringLiteral("0");
    Decimal operator()(const Decimal &v, int decimals) const { return toStandardCurrency(v, rate, flag, decimals); }
};

// A line's prices and amounts as stored (signs as the document stores them).
struct ConsignLineMoney {
    Decimal taxPrice;
    Decimal netPrice;
    Decimal tax;
    Decimal whole;
    Decimal net;
    Decimal taxRate;
};

// A line's cell test on saving: a value below zero in `code` is refused with `message`.
using NegativeCellRule = std::pair<QString, QString>;

// Where Xs_ConsignBillMain keeps a delivery's or a return's booking
// (salesBooking).
const BookingColumns &consignBooking();

// The range of operator `operatorCode` on a stored delivery's or return's
// customer (cusCode), as a column of the header's read
// (operatorCustomerFlag, read as InRange), and its verdict on a header row
// read with it: refused as kCustomerOutOfRangeMessage, nothing changed.
QueryCondition consignCustomerFlag(const QString &operatorCode);
BillOutcome consignCustomerVerdict(const RecordSet &header);

// The steps the delivery and the sales return (a delivery taken back, stored
// in the same tables) save, load and delete by. Each store keeps the order of
// its own steps; the steps that run inside a transaction expect the caller's.
class ConsignBillStore {
protected:
    ConsignBillStore(Connection &conn, DeliveryContext ctx, const ConsignFields &fields);

    template <class Header>
    bool hasCurrency(const Header &h) const
    {
        return !h.fieldText(fields_.currency).trimmed().isEmpty();
    }

    template <class Header>
    StandardConversion conversionOf(const Header &h) const
    {
        StandardConversion c;
        if (hasCurrency(h)) {
            c.rate = leadingDecimal(h.fieldText(fields_.rate));
            c.flag = normalizedConvertFlag(h.fieldTag(fields_.rate));
        }
        return c;
    }

    // The document's date as its header row and every line row store it.
    template <class Header>
    QDate documentDate(const Header &h) const
    {
        return parseDocumentDate(h.fieldText(fields_.date).trimmed());
    }

    // The shared header fields from a row of Xs_V_ConsignBill.
    template <class Header>
    void readHeader(const RecordSet &rs, long long id, Header &h) const
    {
        const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
        h.setField(fields_.date, storedDateText(rs, u"ConsignDate"));
        h.setField(fields_.code, t(u"ConsignCode"), QString::number(id));
        h.setField(fields_.sellType, t(u"SellTypename"), t(u"SellTypeCode"));
        h.setField(fields_.customer, t(u"cusname"), t(u"cusCode"));
        h.setField(fields_.dept, t(u"deptname"), t(u"deptCode"));
        h.setField(fields_.person, t(u"personname"), t(u"personCode"));
        h.setField(fields_.currency, t(u"foreigncurrname"), t(u"foreigncurrcode"));
        if (!t(u"foreigncurrcode").isEmpty())
            h.setField(fields_.rate, storedNumberText(rs, u"exchrate"), QString::number(rs.toInt(u"ConVertFlag")));
        h.setField(fields_.fetchPerson, t(u"fetchperson"));
        h.setField(fields_.warehouse, t(u"Whname"), t(u"WhCode"));
        h.setField(fields_.remark, t(u"remark"));
        h.setField(fields_.maker, t(u"maker"));
        h.setField(fields_.checker, t(u"Checker"));
        h.credit = rs.toInt(u"ConsignFlag") != 0;
    }

    // The shared header columns as a save writes them. Without a currency
    // none stays from an earlier save, and the rate is `rateWithoutCurrency`.
    template <class Header>
    QVariantMap headerColumns(const Header &h, int billType, bool kdflag, int year, int period,
                              const QVariant &rateWithoutCurrency) const
    {
        const bool currency = hasCurrency(h);
        const auto tag = [&h](int i) { return h.fieldTag(i).trimmed(); };
        const auto text = [&h](int i) { return h.fieldText(i).trimmed(); };
        const QString maker = text(fields_.maker);
        return {
            {QStringLiteral("BillType"), billType},
            {QStringLiteral("kdflag"), kdflag ? 1 : 0},
            {QStringLiteral("kjyear"), year},
            {QStringLiteral("period"), period},
            {QStringLiteral("ConsignFlag"), h.credit ? 1 : 0},
            {QStringLiteral("ConsignDate"), documentDate(h)},
            {QStringLiteral("SellTypeCode"), tag(fields_.sellType)},
            {QStringLiteral("cusCode"), tag(fields_.customer)},
            {QStringLiteral("deptCode"), tag(fields_.dept)},
            {QStringLiteral("personCode"), tag(fields_.person)},
            {QStringLiteral("foreigncurrcode"), currency ? tag(fields_.currency) : QString()},
            {QStringLiteral("exchrate"),
             currency ? leadingDecimal(text(fields_.rate)).toVariant() : rateWithoutCurrency},
            {QStringLiteral("ConVertFlag"), currency ? normalizedConvertFlag(tag(fields_.rate)).toInt() : 0},
            {QStringLiteral("fetchperson"), text(fields_.fetchPerson)},
            {QStringLiteral("storagecode"), tag(fields_.warehouse)},
            {QStringLiteral("remark"), text(fields_.remark)},
            {QStringLiteral("maker"), maker.isEmpty() ? ctx_.operatorName : maker},
        };
    }

    // The lines' test on saving, line by line: the layout's column rules,
    // the cells of `before` not below zero, the material known, the cells of
    // `after` not below zero; then at least one line and, with a currency, a
    // rate that is a number ("汇率必须为数字!") above zero. `kdflag` tells
    // whether a line's material is a short one.
    template <class Draft>
    BillOutcome checkLines(const Draft &draft, const QVector<LineColumnRule> &rules, bool &kdflag,
                           const QVector<NegativeCellRule> &before, const QVector<NegativeCellRule> &after) const
    {
        QStringList codes;
        for (const auto &l : draft.lines)
            codes.append(l.cell(u"001"));
        const QHash<QString, bool> isfew = readMaterialShortFlags(conn_, codes);
        kdflag = false;
        int n = 0;
        for (const auto &l : draft.lines) {
            ++n;
            const auto cell = [&l](QStringView code) { return l.cell(code); };
            if (BillOutcome o = checkLine(n, cell, rules, before, isfew, kdflag); !o)
                return o;
            if (BillOutcome o = checkNegativeCells(n, cell, after); !o)
                return o;
        }
        return checkLineCountAndRate(n, hasCurrency(draft.header), draft.header.fieldText(fields_.rate));
    }

    // The number cells the save writes, each an exact number: the first cell,
    // line by line and in `captions` order, that is not one tells
    // "(第 n 条单据分录)-" + its caption + "必须为数字!" (the rate is read by
    // checkLines). An empty cell is 0. `extra` gives a line's value that is
    // not a cell (a hidden column), by line index and the code given with
    // its caption.
    template <class Draft>
    BillOutcome checkNumbers(const Draft &draft, const QVector<std::pair<QString, QString>> &captions,
                             const std::function<QString(int, const QString &)> &extra = {}) const
    {
        int n = 0;
        for (const auto &l : draft.lines) {
            ++n;
            for (const auto &[code, caption] : captions) {
                const bool cell = code.size() == 3 && code.at(0).isDigit();
                const QString text = cell ? l.cell(code) : (extra ? extra(n - 1, code) : QString());
                if (!storedNumber(text))
                    return BillOutcome::refused(lineMessage(n, notANumberMessage(caption)))
                        .atCell(n, cell ? code : QStringLiteral("001"));
            }
        }
        return BillOutcome::done();
    }

    // The document's date read and its sales period open (the period check
    // tells the operator itself).
    BillOutcome checkSalesDate(const QString &dateText, PeriodResult &period) const;

    // Inside a transaction, after the document's row lock: the sales period
    // the stored header row is booked in (its ConsignDate and
    // kStoredPeriodColumns) share-locked and still open.
    BillOutcome guardStoredPeriod(const RecordSet &header) const;

    // The operator's range on the stored header's customer (consignCustomerFlag).
    QueryCondition customerRangeFlag() const { return consignCustomerFlag(ctx_.operatorCode); }
    // A new document's customer (the header's cusCode), typed or a source's,
    // within the operator's new-entry range (confirmNewEntryCustomer), at
    // the customer field.
    BillOutcome confirmNewCustomer(const QVariantMap &header) const;

    // The writing steps of a save in one transaction: the sales periods
    // locked first (a stored document's and the new one, `year`/`period`,
    // in one statement), the new one's calendar row read (salesNewPeriodRow),
    // `writeHeader` given that row (reads the header and its sources under
    // their locks, judges them and the new period, and writes the header
    // row; sets `id`), `writeLines` (counts the lines it writes in its
    // argument), then the row version the save leaves. A failure rolls back
    // and names the line being written.
    BillOutcome saveInTransaction(int year, int period, long long &id, long long &version,
                                  const std::function<BillOutcome(const LockedPeriod &)> &writeHeader,
                                  const std::function<void(int &)> &writeLines);

    // The sales period of the date may have been closed since it was checked
    // before the transaction: its refusal, pointing at the date. Told before
    // anything about the stored header, as it always was.
    BillOutcome judgeNewPeriod(const LockedPeriod &p) const;

    // What an edit reads of its stored header inside the save's transaction.
    struct StoredForEdit {
        bool claimed = false; // the version its editor loaded was still the stored one
        bool found = false;   // the row is there, of the bill type asked
        RecordSet row;        // Checker, BillType, InRange, its booking and the columns asked
        LockedPeriod period;  // the calendar row the stored booking goes by
    };
    // Inside the save's transaction: claims the header row with the version
    // its editor loaded, locks it and reads it again (`columns` besides
    // Checker, BillType and the range, customerRangeFlag), its booking still the one saveInTransaction
    // locked first, and the calendar row of that booking. Nothing is judged;
    // true when the claim held and the row is there, of `billType` (-1: of
    // any type), so that its sources may be read.
    bool lockStoredForEdit(long long id, long long rowVersion, int billType, const QString &columns,
                           StoredForEdit &stored);
    // The stored header as lockStoredForEdit found it, in the order it has
    // always been told: `vanished` when gone or not of the type, its customer
    // outside the operator's range (consignCustomerVerdict), the sales
    // period guard's message when booked in a closed period, `audited` when
    // audited.
    static BillOutcome judgeStoredForEdit(const StoredForEdit &stored, const QString &vanished,
                                          const QString &audited);
    // Inside the save's transaction: the edited header written, its lines gone.
    void rewriteHeader(long long id, const QVariantMap &header);
    // Inside the save's transaction: the number and the record id of a new
    // document, once its `header` is found to fit its columns (else the
    // OutOfRange error its insert would meet, before anything is taken).
    void takeNumberAndId(const QString &billCode, const QVariantMap &header, QString &number, long long &id);
    // Inside the save's transaction: the new header row, unaudited.
    void insertHeader(QVariantMap header, long long id, const QString &number);

    // Inside the save's transaction: the lines' rows, `columns` values each
    // one after another, written together a few statements in all, each
    // with the document's `date` (the lines keep it beside their header).
    // When they are refused, the first line with a value that does not fit
    // its column is named (`lineNo`, counted from 1; the line count
    // otherwise).
    void insertLineRows(const QDate &date, QStringList columns, const QVariantList &values, int &lineNo);
    // Inside the transaction, its lines locked: stored lines of document `id`
    // given new values, each row its ConsignBillSubID and the same other
    // columns, a hundred to a statement; as insertLineRows, a row that does
    // not fit is written alone first.
    void rewriteLineRows(long long id, const QVector<QVariantMap> &rows);
    // The money columns of a stored line, in the document's and in the
    // standard currency; appendLineMoney adds a line's values in their order.
    static const QStringList &lineMoneyColumns();
    void appendLineMoney(QVariantList &values, const ConsignLineMoney &m, const StandardConversion &toStd) const;
    // A line's money as the save stores it: prices at the price decimals,
    // the amounts with and without tax at the amount decimals and the tax
    // their difference (lineMoney), which appendLineMoney keeps in the
    // standard currency too.
    ConsignLineMoney lineMoneyOf(const Decimal &taxPrice, const Decimal &netPrice, const Decimal &whole,
                                 const Decimal &net, const Decimal &taxRate) const;

    // Deletes an unaudited document of `billType` (-1: of any type), lines
    // first, refusing one outside the operator's range (consignCustomerVerdict)
    // or booked in a closed sales period.
    BillOutcome removeUnaudited(long long id, int billType, const QString &vanished, const QString &audited);

    Connection &conn_;
    DeliveryContext ctx_;
    // The stored document's booking as the save under way locked it first.
    DocumentBooking lockedFirst_;
    ConsignFields fields_;

private:
    BillOutcome checkLine(int n, const std::function<QString(QStringView)> &cell,
                          const QVector<LineColumnRule> &rules, const QVector<NegativeCellRule> &before,
                          const QHash<QString, bool> &isfew, bool &kdflag) const;
    static BillOutcome checkNegativeCells(int n, const std::function<QString(QStringView)> &cell,
                                          const QVector<NegativeCellRule> &rules);
    BillOutcome checkLineCountAndRate(int lines, bool currency, const QString &rateText) const;
};

} // namespace ly
