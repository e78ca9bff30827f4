#include "memocontent.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

constexpr QChar ParagraphSeparator = QChar::ParagraphSeparator;

// A stored line break, as the memo takes it: one paragraph separator for
// CR LF, a lone CR, a lone LF and the characters QTextDocument reads as
// paragraph ends. The length of the stored characters, 0 for another
// character.
qsizetype lineBreakAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'\r')
        return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
    if (c == u'\n' || c == ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
        return 1;
    return 0;
}

// What the memo's raw text is for a stored text, character by character.
QString expectedShown(const QString &stored)
{
    QString shown;
    shown.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size();) {
        const qsizetype lineBreak = lineBreakAt(stored, i);
        shown += lineBreak ? ParagraphSeparator : stored.at(i);
        i += lineBreak ? lineBreak : 1;
    }
    return shown;
}

QString rawText(const QPlainTextEdit *memo)
{
    // Unlike toPlainText(), it keeps no-break spaces and line separators.
    return memo->document()->toRawText();
}

// A memo's text, lines joined with CR LF, every other character as the memo
// holds it. The memo's line breaks: between paragraphs, and the line
// separators within one (Shift+Enter).
QString withStoredLines(const QString &rawText)
{
    QString text;
    text.reserve(rawText.size());
    for (const QChar c : rawText) {
        if (c == ParagraphSeparator || c == QChar::LineSeparator)
            text += QLatin1String("\r\n");
        else
            text += c;
    }
    return text;
}

} // namespace

void MemoContent::show(QPlainTextEdit *memo, const QString &text)
{
    memo->setPlainText(text);
    m_stored = text;
    m_shown = rawText(memo);
    m_aligned = m_shown == expectedShown(text);
}

void MemoContent::clear(QPlainTextEdit *memo)
{
    memo->clear();
    m_aligned = false;
    m_stored.clear();
    m_shown.clear();
}

qsizetype MemoContent::storedPosition(qsizetype shownPosition) const
{
    qsizetype i = 0;
    for (qsizetype k = 0; k < shownPosition && i < m_stored.size(); ++k) {
        const qsizetype lineBreak = lineBreakAt(m_stored, i);
        i += lineBreak ? lineBreak : 1;
    }
    return i;
}

QString MemoContent::stored(const QPlainTextEdit *memo) const
{
    const QString now = rawText(memo);
    // Before the memo is first given a text, and after it is emptied, the
    // stored text and what was shown are both empty.
    if (now == m_shown)
        return m_stored;
    if (!m_aligned)
        return withStoredLines(now);
    // The user's edit lies between the longest common start and end of
    // what was shown and what is there now.
    const qsizetype shared = qMin(now.size(), m_shown.size());
    qsizetype start = 0;
    while (start < shared && now.at(start) == m_shown.at(start))
        ++start;
    qsizetype end = 0;
    while (end < shared - start &&
           now.at(now.size() - 1 - end) == m_shown.at(m_shown.size() - 1 - end))
        ++end;
    return m_stored.left(storedPosition(start)) +
           withStoredLines(now.mid(start, now.size() - start - end)) +
           m_stored.mid(storedPosition(m_shown.size() - end));
}
