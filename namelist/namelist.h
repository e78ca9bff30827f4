#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A list of names kept in one UTF-8 buffer: name i is the text from the end
// of name i-1 (or 0) to ends[i]. A million names cost their bytes and four
// bytes each, instead of a million separate strings. A list may also be a
// selection of another list's names by row, sharing its buffer: a search
// result then costs four bytes a name. Copies share their data.
class NameList
{
public:
    NameList() = default;
    // The names in text, name i ending at ends[i] (ascending).
    NameList(QByteArray text, QList<quint32> ends)
        : m_text(std::move(text)), m_ends(std::move(ends))
    {
    }

    qsizetype size() const { return m_selected ? m_rows.size() : m_ends.size(); }
    bool isEmpty() const { return size() == 0; }
    QByteArrayView utf8(qsizetype i) const
    {
        const qsizetype row = m_selected ? qsizetype(m_rows.at(i)) : i;
        const qsizetype from = row == 0 ? 0 : m_ends.at(row - 1);
        return QByteArrayView(m_text).sliced(from, m_ends.at(row) - from);
    }
    QString at(qsizetype i) const { return QString::fromUtf8(utf8(i)); }

    void append(QStringView name) { appendUtf8(name.toUtf8()); }
    void appendUtf8(QByteArrayView name)
    {
        detachSelection();
        m_text.append(name);
        m_ends.append(quint32(m_text.size()));
        m_sorted = false;
    }
    // Appends the names first to first + count - 1 of another list (not a
    // selection) in one copy.
    void appendRange(const NameList &from, qsizetype first, qsizetype count)
    {
        detachSelection();
        const quint32 start = first == 0 ? 0 : from.m_ends.at(first - 1);
        const quint32 end = from.m_ends.at(first + count - 1);
        const quint32 shift = quint32(m_text.size()) - start;
        m_text.append(QByteArrayView(from.m_text).sliced(start, end - start));
        const qsizetype at = m_ends.size();
        m_ends.resize(at + count);
        quint32 *to = m_ends.data() + at;
        const quint32 *source = from.m_ends.constData() + first;
        for (qsizetype i = 0; i < count; ++i)
            to[i] = source[i] + shift;
        m_sorted = false;
    }
    void reserve(qsizetype names, qsizetype bytes)
    {
        m_text.reserve(bytes);
        m_ends.reserve(names);
    }
    // Gives back what growing the buffers left unused.
    void squeeze()
    {
        m_text.squeeze();
        m_ends.squeeze();
    }
    qsizetype bytes() const { return m_text.size(); }

    // The names at these rows of this list, in the order given, sharing this
    // list's buffer.
    NameList select(const QList<quint32> &rows) const
    {
        NameList result = *this;
        if (m_selected) {
            result.m_rows.clear();
            result.m_rows.reserve(rows.size());
            for (const quint32 row : rows)
                result.m_rows.append(m_rows.at(row));
        } else {
            result.m_rows = rows;
        }
        result.m_selected = true;
        result.m_sorted = false;
        return result;
    }

    // Set by whoever puts the names in the list's order (NameOrder), so that
    // a list box takes them as they are.
    bool isSorted() const { return m_sorted; }
    bool isSelection() const { return m_selected; }
    void setSorted(bool sorted) { m_sorted = sorted; }

private:
    // Appending to a selection makes it a list of its own.
    void detachSelection()
    {
        if (!m_selected)
            return;
        NameList own;
        for (qsizetype i = 0; i < size(); ++i) {
            own.m_text.append(utf8(i));
            own.m_ends.append(quint32(own.m_text.size()));
        }
        *this = own;
    }

    QByteArray m_text;
    QList<quint32> m_ends;
    QList<quint32> m_rows;
    bool m_selected = false;
    bool m_sorted = false;
};
