#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtEndian>

// Edits a Jet 4 (Access 2000) file in memory, for tests: no program on Linux
// writes Access files, so a file with the program's table is made from a
// real one. Values are only replaced by values no longer than themselves,
// which keeps every row within its bounds; new pages go at the end.
class Jet4Editor
{
public:
    explicit Jet4Editor(const QByteArray &file) : m_file(file) {}
    const QByteArray &file() const { return m_file; }

    // The table definition page whose column names include column.
    int tableDefinitionPage(const QString &column) const;

    // Replaces the first variable-length value equal to old in the rows of
    // the table defined at tableDefinition.
    bool replaceValue(int tableDefinition, const QString &old, const QByteArray &to);

    // Renames columns in a table definition that fits in its page.
    bool renameColumns(int page, const QHash<QString, QString> &names);

    // Overwrites the pages that hold the table's rows, as a failing disk
    // would, or cuts the file off before the first of them. Returns the
    // number of pages found.
    int damageRows(int tableDefinition, bool cut);

    // A memo kept on pages of its own, appended to the file: the row holds
    // its length and its first page, each page the next one.
    QByteArray pagedMemo(const QString &text);

    // Gives a column another type; its values must be stored accordingly.
    bool setColumnType(int page, const QString &column, int type);

    static QByteArray ucs2(const QString &text);

    // A memo kept in its row: its length with the in-row flag, two unused
    // words, then the text.
    static QByteArray inlineMemo(const QString &text);

private:
    static constexpr int PageSize = 4096;

    int pageCount() const { return int(m_file.size() / PageSize); }
    QByteArray pageBytes(int page) const { return m_file.mid(page * PageSize, PageSize); }
    int u16(int at) const { return qFromLittleEndian<quint16>(m_file.constData() + at); }
    quint32 u32(int at) const { return qFromLittleEndian<quint32>(m_file.constData() + at); }
    void putU16(int at, int value) { qToLittleEndian<quint16>(quint16(value), m_file.data() + at); }
    void putU32(int at, quint32 value) { qToLittleEndian<quint32>(value, m_file.data() + at); }

    // A row ends with its null mask, before it the count of variable-length
    // columns and before that their offsets from the row's start, last first.
    bool replaceInRow(int start, int end, const QByteArray &from, const QByteArray &to);

    QByteArray m_file;
};
