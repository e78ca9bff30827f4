#pragma once

#include "namelist.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// The order of the sorted list boxes: names compared without regard to
// letter case as Qt compares them, ties broken by the exact text. Names are
// compared as UTF-8 with a quick loop over the ASCII part that most names are
// made of; the order is exactly Qt's.
struct NameOrder
{
    // Qt's comparison without regard to case.
    static int compareFolded(QByteArrayView a, QByteArrayView b)
    {
        const qsizetype n = std::min(a.size(), b.size());
        qsizetype i = 0;
        // Eight bytes at a time as long as they are ASCII, letter case folded
        // in the word: names next to each other in a list share much.
        for (; i + 8 <= n; i += 8) {
            const quint64 x = qFromLittleEndian<quint64>(a.data() + i);
            const quint64 y = qFromLittleEndian<quint64>(b.data() + i);
            if ((x | y) & 0x8080808080808080ull)
                break;
            if (x == y)
                continue;
            const quint64 fx = foldAscii(x), fy = foldAscii(y);
            if (fx != fy) {
                // The first byte that differs is the lowest.
                const int shift = __builtin_ctzll(fx ^ fy) & ~7;
                return ((fx >> shift) & 0xff) < ((fy >> shift) & 0xff) ? -1 : 1;
            }
        }
        for (; i < n; ++i) {
            uchar x = uchar(a[i]), y = uchar(b[i]);
            if (x == y && x < 0x80)
                continue;
            if (x >= 0x80 || y >= 0x80) {
                // One character each, folded as Qt folds it; characters
                // beyond the BMP, or bytes that are not UTF-8, go to Qt's
                // own comparison of the rest.
                qsizetype ai = i, bi = i;
                const char32_t p = decode(a, &ai), q = decode(b, &bi);
                if (p > 0xffff || q > 0xffff)
                    return QString::fromUtf8(a.sliced(i))
                        .compare(QString::fromUtf8(b.sliced(i)), Qt::CaseInsensitive);
                const char32_t fp = QChar::toCaseFolded(p), fq = QChar::toCaseFolded(q);
                if (fp != fq)
                    return fp < fq ? -1 : 1;
                return compareFolded(a.sliced(ai), b.sliced(bi));
            }
            if (x >= 'A' && x <= 'Z')
                x += 'a' - 'A';
            if (y >= 'A' && y <= 'Z')
                y += 'a' - 'A';
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    }

    // ASCII without a zero byte, on which SQLite's NOCASE and this order
    // agree.
    static bool isPlainAscii(QByteArrayView text)
    {
        constexpr quint64 ones = 0x0101010101010101ull;
        const qsizetype n = text.size();
        if (n < 8) {
            for (const char c : text) {
                if (uchar(c) - 1u >= 0x7fu)
                    return false;
            }
            return true;
        }
        // Words from the start, and the last eight bytes, which may overlap
        // the word before: a byte beyond ASCII or a zero byte marks it.
        quint64 marks = 0;
        const auto mark = [&marks](quint64 word) { marks |= word | ((word - ones) & ~word); };
        for (qsizetype i = 0; i + 8 <= n; i += 8)
            mark(qFromLittleEndian<quint64>(text.data() + i));
        mark(qFromLittleEndian<quint64>(text.data() + n - 8));
        return (marks & (ones * 0x80)) == 0;
    }

    // Eight ASCII bytes with the capital letters made small.
    static quint64 foldAscii(quint64 word)
    {
        constexpr quint64 ones = 0x0101010101010101ull;
        // The top bit of a byte is set from 'A' on, and from past 'Z' on.
        const quint64 fromA = word + ones * (0x80 - 'A');
        const quint64 pastZ = word + ones * (0x7f - 'Z');
        const quint64 capitals = fromA & ~pastZ & (ones * 0x80);
        return word | (capitals >> 2);
    }

    // The code point at *i, which moves past it; above U+FFFF for anything
    // that is not a valid UTF-8 sequence of a BMP character.
    static char32_t decode(QByteArrayView text, qsizetype *i)
    {
        const uchar lead = uchar(text[*i]);
        const int length = lead < 0x80             ? 1
                           : (lead & 0xe0) == 0xc0 ? 2
                           : (lead & 0xf0) == 0xe0 ? 3
                                                   : 0;
        if (length == 0 || *i + length > text.size())
            return 0x110000;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1f : lead & 0x0f;
        for (int k = 1; k < length; ++k) {
            const uchar next = uchar(text[*i + k]);
            if ((next & 0xc0) != 0x80)
                return 0x110000;
            c = (c << 6) | (next & 0x3f);
        }
        // Overlong forms and surrogates are not what Qt would read.
        if ((length == 2 && c < 0x80) ||
            (length == 3 && (c < 0x800 || (c >= 0xd800 && c < 0xe000))))
            return 0x110000;
        *i += length;
        return c;
    }

    static int compare(QByteArrayView a, QByteArrayView b)
    {
        const int folded = compareFolded(a, b);
        if (folded != 0)
            return folded;
        // UTF-8 orders by code point and Qt by UTF-16 unit: they differ only
        // beyond ASCII.
        const qsizetype n = std::min(a.size(), b.size());
        qsizetype i = 0;
        while (i < n && a[i] == b[i])
            ++i;
        if (i == n)
            return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
        if (uchar(a[i]) < 0x80 && uchar(b[i]) < 0x80)
            return uchar(a[i]) < uchar(b[i]) ? -1 : 1;
        while (i > 0 && (uchar(a[i]) & 0xc0) == 0x80)
            --i;
        return QString::fromUtf8(a.sliced(i))
            .compare(QString::fromUtf8(b.sliced(i)), Qt::CaseSensitive);
    }

    static int compare(const QString &a, const QString &b)
    {
        return compare(QByteArrayView(a.toUtf8()), QByteArrayView(b.toUtf8()));
    }

    // The rows of the list in this order. Names come mostly in order already
    // (from an index on name, whose order differs only for names beyond
    // ASCII and names that differ in letter case alone): the names out of
    // place are taken out in one pass, sorted alone and merged back, so that
    // one misplaced name costs what that name costs.
    // With fromNoCase, the names come in SQLite's NOCASE order (ORDER BY
    // name COLLATE NOCASE), which is ours for two ASCII names without a zero
    // byte unless they differ in letter case alone: only names of one length
    // can, so only those and names beyond ASCII are compared.
    // With moved, the rows taken out and merged back are told; none when the
    // names came in order or were all sorted anew.
    static std::vector<quint32> sortedRows(const NameList &names, bool fromNoCase = false,
                                           std::vector<quint32> *moved = nullptr)
    {
        const auto less = [&names](quint32 a, quint32 b) {
            return compare(names.utf8(a), names.utf8(b)) < 0;
        };
        qsizetype plainRow = -1;
        bool plainLast = false;
        const auto plain = [&](quint32 row) {
            if (qsizetype(row) != plainRow) {
                plainRow = row;
                plainLast = isPlainAscii(names.utf8(row));
            }
            return plainLast;
        };
        const auto follows = [&](quint32 before, quint32 after) {
            if (fromNoCase && before + 1 == after) {
                const QByteArrayView a = names.utf8(before), b = names.utf8(after);
                // The name before was the one after in the last pair.
                if (a.size() != b.size() && plain(before) && plain(after))
                    return true;
            }
            return !less(after, before);
        };
        const quint32 n = quint32(names.size());
        std::vector<quint32> kept, misplaced;
        kept.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            if (kept.empty() || follows(kept.back(), i)) {
                kept.push_back(i);
                continue;
            }
            // Either this name came too early or the one before it too late:
            // the one before is the odd one when this name fits after the
            // name before that, and the next name comes before it too.
            const bool previousOdd = (kept.size() < 2 || !less(i, kept[kept.size() - 2])) &&
                                     (i + 1 == n || less(i + 1, kept.back()));
            if (previousOdd) {
                misplaced.push_back(kept.back());
                kept.back() = i;
            } else {
                misplaced.push_back(i);
            }
        }
        if (misplaced.empty())
            return kept;
        if (misplaced.size() > n / 8)
            return sortedAll(names);
        // Each misplaced name finds its place among the others by halving,
        // not by a walk past all of them.
        std::stable_sort(misplaced.begin(), misplaced.end(), less);
        std::vector<quint32> rows;
        rows.reserve(n);
        auto from = kept.begin();
        for (const quint32 name : misplaced) {
            const auto place = std::upper_bound(from, kept.end(), name, less);
            rows.insert(rows.end(), from, place);
            rows.push_back(name);
            from = place;
        }
        rows.insert(rows.end(), from, kept.end());
        if (moved)
            *moved = std::move(misplaced);
        return rows;
    }

    // The list in this order, marked sorted; shares the buffer when the names
    // came in order; a few names out of place are moved within the buffer,
    // which is copied first only when another list shares it.
    static NameList sorted(NameList names, std::vector<quint32> *order = nullptr,
                           bool fromNoCase = false)
    {
        std::vector<quint32> moved;
        std::vector<quint32> rows = sortedRows(names, fromNoCase, &moved);
        NameList result;
        bool identity = true;
        for (quint32 i = 0; i < rows.size() && identity; ++i)
            identity = rows[i] == i;
        if (identity) {
            result = std::move(names);
        } else if (!moved.empty() && !names.isSelection()) {
            names.reorder(rows, std::move(moved));
            result = std::move(names);
        } else {
            // Names that stay in their order are copied a run at a time.
            result.reserve(names.size(), names.bytes());
            for (std::size_t i = 0; i < rows.size();) {
                std::size_t run = 1;
                while (i + run < rows.size() && rows[i + run] == rows[i] + run)
                    ++run;
                if (names.isSelection()) {
                    for (std::size_t k = 0; k < run; ++k)
                        result.appendUtf8(names.utf8(rows[i + k]));
                } else {
                    result.appendRange(names, rows[i], qsizetype(run));
                }
                i += run;
            }
        }
        result.setSorted(true);
        if (order)
            *order = std::move(rows);
        return result;
    }

private:
    // The beginning of a name, its first 24 bytes with letter case folded,
    // one byte each and 0 past the end, packed so that comparing two keys
    // compares those beginnings exactly as compareFolded does. Only names
    // that begin with 24 ASCII characters or end before have such a key
    // (exact); the others are compared in full.
    struct SortKey
    {
        std::array<quint64, 3> words{};
        quint32 row = 0;
        bool exact = true;
    };

    static SortKey sortKey(QByteArrayView name, quint32 row)
    {
        SortKey key;
        key.row = row;
        for (qsizetype i = 0; i < 24 && i < name.size(); ++i) {
            uchar c = uchar(name[i]);
            if (c >= 0x80) {
                key.exact = false;
                return key;
            }
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            key.words[std::size_t(i / 8)] |= (quint64(c) + 1) << (8 * (7 - i % 8));
        }
        return key;
    }

    // Names in no particular order: sorting compares mostly the keys, which
    // lie side by side, instead of texts all over the buffer.
    static std::vector<quint32> sortedAll(const NameList &names)
    {
        std::vector<SortKey> keys(std::size_t(names.size()));
        for (qsizetype row = 0; row < names.size(); ++row)
            keys[std::size_t(row)] = sortKey(names.utf8(row), quint32(row));
        std::stable_sort(keys.begin(), keys.end(), [&names](const SortKey &a, const SortKey &b) {
            if (a.exact && b.exact && a.words != b.words)
                return a.words < b.words;
            return compare(names.utf8(a.row), names.utf8(b.row)) < 0;
        });
        std::vector<quint32> rows(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            rows[i] = keys[i].row;
        return rows;
    }
};
