#include "damagedaccessfile.h"

#include "jet4editor.h"

namespace {

QByteArray setByte(QByteArray file, int offset, char from, char to)
{
    if (file.size() <= offset || file.at(offset) != from)
        return {};
    file[offset] = to;
    return file;
}

constexpr int Jet4Page = 4096;

// The pages of long values that WinfunAccessFile puts after Monitor.mdb's
// 27 pages.
constexpr int FirstMemoPage = 27;
// The page of the winfun table's one row.
constexpr int RowsPage = 17;

} // namespace

namespace DamagedAccessFile {

QByteArray loopingCatalog(QByteArray monitor)
{
    return setByte(monitor, 26 * Jet4Page + 2353, 0, 116);
}

QByteArray crashingCatalog(QByteArray testodbc)
{
    return setByte(testodbc, 20 * 2048 + 1777, 0, 16);
}

QByteArray memoCutOff(const QByteArray &winfun)
{
    if (winfun.size() < (FirstMemoPage + 2) * Jet4Page)
        return {};
    return winfun.chopped(Jet4Page);
}

QByteArray memoPageBlanked(QByteArray winfun)
{
    const int page = FirstMemoPage + 1;
    if (winfun.size() < (page + 2) * Jet4Page || winfun.mid(page * Jet4Page + 4, 4) != "LVAL")
        return {};
    winfun.replace(page * Jet4Page, Jet4Page, QByteArray(Jet4Page, '\0'));
    return winfun;
}

QByteArray rowsPageCutInHalf(const QByteArray &winfun)
{
    const int page = RowsPage * Jet4Page;
    if (winfun.size() <= page || winfun.at(page) != 0x01)
        return {};
    return winfun.left(page + Jet4Page / 2);
}

QByteArray unknownColumnType(const QByteArray &winfun)
{
    Jet4Editor editor(winfun);
    const int definition = editor.tableDefinitionPage(QStringLiteral("libsclass"));
    if (definition < 0 || !editor.setColumnType(definition, QStringLiteral("explain"), 0x0e))
        return {};
    return editor.file();
}

} // namespace DamagedAccessFile
