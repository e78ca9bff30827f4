#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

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

    // Puts the names in the order of rows, a permutation of the rows in which
    // all but the moved ones keep their order. The moved names are set
    // aside, the others closed up and all merged back from the end, within
    // this list's buffer: a copy of the list would cost every name and fresh
    // pages to hold them. Not for a selection.
    void reorder(const std::vector<quint32> &rows, std::vector<quint32> moved)
    {
        Q_ASSERT(!m_selected && rows.size() == std::size_t(m_ends.size()));
        const qsizetype n = m_ends.size();
        std::sort(moved.begin(), moved.end());
        std::vector<bool> isMoved(std::size_t(n), false);
        for (const quint32 row : moved)
            isMoved[row] = true;
        char *text = m_text.data();
        quint32 *ends = m_ends.data();

        // Closing up: each run of kept names slides over the moved names
        // before it. A name's end is read before its slot is written, which
        // is never a later one.
        QByteArray aside;
        std::vector<quint32> asideEnds;
        asideEnds.reserve(moved.size());
        qsizetype kept = 0;
        quint32 shift = 0, start = 0;
        std::size_t next = 0;
        for (qsizetype row = 0; row < n;) {
            if (next < moved.size() && moved[next] == quint32(row)) {
                aside.append(text + start, ends[row] - start);
                asideEnds.push_back(quint32(aside.size()));
                shift += ends[row] - start;
                start = ends[row];
                ++next;
                ++row;
                continue;
            }
            const qsizetype runEnd = next < moved.size() ? qsizetype(moved[next]) : n;
            const quint32 runBytes = ends[runEnd - 1] - start;
            if (kept == row) {
                // Nothing taken out before: the run stays where it is.
                kept = runEnd;
            } else {
                std::memmove(text + start - shift, text + start, runBytes);
                for (qsizetype r = row; r < runEnd; ++r)
                    ends[kept++] = ends[r] - shift;
            }
            start += runBytes;
            row = runEnd;
        }

        // Merging from the end: a name's place lies at or after where it is
        // now, so each run moves up once.
        quint32 write = quint32(m_text.size());
        qsizetype k = kept - 1;
        for (qsizetype i = n - 1; i >= 0;) {
            if (isMoved[rows[std::size_t(i)]]) {
                const std::size_t m =
                    std::size_t(std::lower_bound(moved.begin(), moved.end(), rows[std::size_t(i)]) -
                                moved.begin());
                const quint32 from = m == 0 ? 0 : asideEnds[m - 1];
                const quint32 length = asideEnds[m] - from;
                ends[i] = write;
                write -= length;
                std::memcpy(text + write, aside.constData() + from, length);
                --i;
                continue;
            }
            qsizetype count = 1;
            while (i - count >= 0 && !isMoved[rows[std::size_t(i - count)]])
                ++count;
            const qsizetype first = k - count + 1;
            const quint32 from = first == 0 ? 0 : ends[first - 1];
            const quint32 delta = write - ends[k];
            if (delta != 0)
                std::memmove(text + from + delta, text + from, ends[k] - from);
            if (delta != 0 || i != k) {
                for (qsizetype j = 0; j < count; ++j)
                    ends[i - j] = ends[k - j] + delta;
            }
            write = from + delta;
            i -= count;
            k -= count;
        }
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
