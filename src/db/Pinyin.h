#pragma once
#include <QString>

namespace ly {

// The pinyin initials of a text, one output character per input character, so
// that a name can be found by typing its initials: 北京 gives BJ, 3M公司 gives
// 3MGS. A Chinese character gives the initial of the range of level-1 GB2312
// characters (ordered by pinyin) its GBK code falls in; every code from that
// of 匝 on gives Z. Letters a-z are upper-cased; other one-byte characters,
// characters coded below 啊 (symbols, full-width letters and digits) and
// characters GBK has no code for stay as they are. Trailing blanks are left
// out; an empty or all-blank text gives "".
QString PinyinInitial(const QString &text);

} // namespace ly
