#include "jet4editor.h"

int Jet4Editor::tableDefinitionPage(const QString &column) const
{
    for (int page = 1; page < pageCount(); ++page) {
        if (m_file.at(page * PageSize) == 0x02 && pageBytes(page).contains(ucs2(column)))
            return page;
    }
    return -1;
}

bool Jet4Editor::replaceValue(int tableDefinition, const QString &old, const QByteArray &to)
{
    const QByteArray from = ucs2(old);
    if (to.size() > from.size())
        return false;
    for (int page = 1; page < pageCount(); ++page) {
        const int base = page * PageSize;
        if (m_file.at(base) != 0x01 || u32(base + 4) != quint32(tableDefinition))
            continue;
        const int rows = u16(base + 12);
        for (int r = 0; r < rows; ++r) {
            const int entry = u16(base + 14 + 2 * r);
            if (entry & 0xc000) // deleted or moved
                continue;
            const int start = base + (entry & 0x1fff);
            const int end = base + (r == 0 ? PageSize : u16(base + 12 + 2 * r) & 0x1fff);
            if (replaceInRow(start, end, from, to))
                return true;
        }
    }
    return false;
}

bool Jet4Editor::renameColumns(int page, const QHash<QString, QString> &names)
{
    const int base = page * PageSize;
    const int columns = u16(base + 45);
    const int realIndexes = int(u32(base + 51));
    const int namesStart = base + 63 + realIndexes * 12 + columns * 25;
    const int definitionEnd = base + 8 + int(u32(base + 8));
    QByteArray renamed;
    int pos = namesStart;
    for (int c = 0; c < columns; ++c) {
        const int length = u16(pos);
        const QString name = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(m_file.constData() + pos + 2), length / 2);
        const QByteArray bytes = ucs2(names.value(name, name));
        renamed += char(bytes.size() & 0xff);
        renamed += char(bytes.size() >> 8);
        renamed += bytes;
        pos += 2 + length;
    }
    const QByteArray tail = m_file.mid(pos, definitionEnd - pos);
    const int delta = int(renamed.size()) - (pos - namesStart);
    if (definitionEnd + delta > base + PageSize)
        return false;
    const int span = qMax(definitionEnd, definitionEnd + delta) - namesStart;
    m_file.replace(namesStart, span, (renamed + tail).leftJustified(span, '\0'));
    putU32(base + 8, u32(base + 8) + delta);
    putU16(base + 2, u16(base + 2) - delta);
    return true;
}

int Jet4Editor::damageRows(int tableDefinition, bool cut)
{
    int found = 0;
    for (int page = pageCount() - 1; page > 0; --page) {
        const int base = page * PageSize;
        if (m_file.at(base) == 0x01 && u32(base + 4) == quint32(tableDefinition)) {
            ++found;
            if (cut)
                m_file.truncate(base);
            else
                m_file.replace(base, PageSize, QByteArray(PageSize, '\xff'));
        }
    }
    return found;
}

QByteArray Jet4Editor::pagedMemo(const QString &text)
{
    constexpr int Chunk = 4000;
    const QByteArray bytes = ucs2(text);
    const int first = pageCount();
    const int pages = int((bytes.size() + Chunk - 1) / Chunk);
    for (int i = 0; i < pages; ++i) {
        const QByteArray chunk = bytes.mid(i * Chunk, Chunk);
        const int start = PageSize - 4 - int(chunk.size());
        QByteArray page(PageSize, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        page.replace(4, 4, "LVAL");
        qToLittleEndian<quint16>(quint16(start - 16), page.data() + 2);
        qToLittleEndian<quint16>(1, page.data() + 12);
        qToLittleEndian<quint16>(quint16(start), page.data() + 14);
        const quint32 next = i + 1 < pages ? quint32(first + i + 1) << 8 : 0;
        qToLittleEndian<quint32>(next, page.data() + start);
        page.replace(start + 4, chunk.size(), chunk);
        m_file += page;
    }
    QByteArray memo(12, '\0');
    qToLittleEndian<quint32>(quint32(bytes.size()), memo.data());
    qToLittleEndian<quint32>(quint32(first) << 8, memo.data() + 4);
    return memo;
}

bool Jet4Editor::setColumnType(int page, const QString &column, int type)
{
    const int base = page * PageSize;
    const int columns = u16(base + 45);
    const int entries = base + 63 + int(u32(base + 51)) * 12;
    int pos = entries + columns * 25;
    for (int c = 0; c < columns; ++c) {
        const int length = u16(pos);
        if (m_file.mid(pos + 2, length) == ucs2(column)) {
            m_file[entries + c * 25] = char(type);
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

QByteArray Jet4Editor::ucs2(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray Jet4Editor::inlineMemo(const QString &text)
{
    const QByteArray bytes = ucs2(text);
    QByteArray memo(12, '\0');
    qToLittleEndian<quint32>(quint32(bytes.size()) | 0x80000000u, memo.data());
    return memo + bytes;
}

bool Jet4Editor::replaceInRow(int start, int end, const QByteArray &from, const QByteArray &to)
{
    const int mask = (u16(start) + 7) / 8;
    const int count = u16(end - mask - 2);
    auto offsetAt = [&](int i) { return end - mask - 4 - 2 * i; };
    for (int k = 0; k < count; ++k) {
        const int begin = u16(offsetAt(k)), next = u16(offsetAt(k + 1));
        if (m_file.mid(start + begin, next - begin) != from)
            continue;
        const int shrink = int(from.size() - to.size());
        const int dataEnd = u16(offsetAt(count));
        const QByteArray after = m_file.mid(start + next, dataEnd - next);
        m_file.replace(start + begin, int(to.size()), to);
        m_file.replace(start + begin + int(to.size()), int(after.size()), after);
        for (int i = k + 1; i <= count; ++i)
            putU16(offsetAt(i), u16(offsetAt(i)) - shrink);
        return true;
    }
    return false;
}
