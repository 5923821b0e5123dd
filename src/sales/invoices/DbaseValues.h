#pragma once
#include "db/Decimal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace ly::dbase {

// The values of a dBase or Visual FoxPro table's fields, read from a
// record's bytes as the writers of those tables keep them. Every reader
// answers nothing for bytes that are no value of the field's type (a
// numeric field a writer filled with "*" on overflow, a damaged record), so
// that the caller refuses the table rather than read a value that is not
// there.

// A number: N and F (and C) as decimal text, blanks an empty value (0);
// Y currency, a little-endian 64-bit integer of ten-thousandths; B a
// little-endian IEEE double; I a little-endian 32-bit integer.
std::optional<Decimal> numberValue(char type, QByteArrayView field);

// A field as text, in the table's code page: the characters of C, N, F, D
// and L fields without the blanks around them; I, Y and B their number's
// digits; T (a Visual FoxPro date and time) as yyyy-mm-dd, with the time
// when it is not midnight. A memo (M) is not read here.
std::optional<QByteArray> textValue(char type, QByteArrayView field);

// Where a memo field's text lies: the block number a memo field holds
// (four little-endian bytes in a Visual FoxPro table, ten digits otherwise);
// 0 when the record has no memo.
std::optional<quint32> memoBlock(QByteArrayView field);

enum class MemoFile {
    DBase3, // .dbt, 512-byte blocks, the text ended by 0x1A
    DBase4, // .dbt, its block size in its header, each block headed FF FF 08 00 and the length
    FoxPro, // .fpt, big-endian: the block size in its header, each block its type and length
};

// The memo's text in the memo file's bytes, or nothing when the block or
// its text lies beyond the file or its header is not a memo's.
std::optional<QByteArray> memoText(MemoFile kind, QByteArrayView file, quint32 block);

} // namespace ly::dbase
