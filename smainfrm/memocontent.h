#pragma once

#include <QString>

class QPlainTextEdit;

// The text of one memo of the detail area and the stored text it shows, so
// that writing the memo back changes no character the user did not touch.
// The memo holds lines where the stored text has CR LF, a lone CR or LF, or
// a paragraph separator, and its plain text turns no-break spaces into
// spaces and line separators into line feeds; a stored text shown and
// written back unedited would come back changed. Only the part the user
// edited is taken from the memo, with its lines joined by CR LF; the rest is
// the stored text as it was.
class MemoContent
{
public:
    // Shows text in the memo and keeps it as the memo's stored text.
    void show(QPlainTextEdit *memo, const QString &text);
    // Empties the memo for a new entry: it has no stored text.
    void clear(QPlainTextEdit *memo);

    // The memo's whole text as it is to be stored.
    QString stored(const QPlainTextEdit *memo) const;

private:
    // Where the shown character at that position starts in the stored text.
    qsizetype storedPosition(qsizetype shownPosition) const;

    bool m_aligned = false; // each shown character is known to stand for its stored ones
    QString m_stored;
    QString m_shown; // the memo's raw text right after it was given m_stored
};
