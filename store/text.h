#pragma once

#include <QString>

namespace Text {

// Removes every leading and trailing character whose code is 32 or less:
// blanks, tabs and line breaks at the ends go, inner line breaks stay.
QString trimmed(const QString &text);

// The text with each lone UTF-16 surrogate (half of a pair without its other
// half) replaced by U+FFFD. The database engines take texts as well-formed
// Unicode: given a lone surrogate they drop or mangle the characters around
// it.
QString wellFormed(const QString &text);

// Memo texts are stored with CR LF between lines; the edit controls use LF.
QString toStoredLines(const QString &plainText);

} // namespace Text
