#include "winfunaccessfile.h"

#include "jet4editor.h"

namespace WinfunAccessFile {

QString defaultExplain()
{
    return QStringLiteral("获取设备场景。\r\n第二行\r\n");
}

QByteArray make(const QByteArray &monitor, Rows rows, const QString &explain,
                bool explainOnOwnPages)
{
    Jet4Editor editor(monitor);
    const int definition = editor.tableDefinitionPage(QStringLiteral("EMail_Address"));
    const bool edited =
        definition > 0 &&
        editor.replaceValue(2, QStringLiteral("Monitor_Authenticate"),
                            Jet4Editor::ucs2(QStringLiteral("winfun"))) &&
        editor.replaceValue(definition, QStringLiteral("nobody@sunnyline.co.za"),
                            Jet4Editor::ucs2(QStringLiteral("消息框函数"))) &&
        // Two text columns become memos: one with a text, one empty.
        editor.setColumnType(definition, QStringLiteral("Comment"), 0x0c) &&
        editor.setColumnType(definition, QStringLiteral("LinePassword"), 0x0c) &&
        editor.replaceValue(definition, QStringLiteral("12345678"),
                            Jet4Editor::inlineMemo(QString())) &&
        editor.replaceValue(
            definition,
            QStringLiteral("Example Circuit Added For Monitor Example To Potential New Clients"),
            explainOnOwnPages ? editor.pagedMemo(explain) : Jet4Editor::inlineMemo(explain)) &&
        editor.renameColumns(definition, {{"EMail_Address", "name"},
                                          {"LinePassword", "others"},
                                          {"Comment", "explain"},
                                          {"LineNumber", "class"},
                                          {"LineSpeed", "libsclass"},
                                          {"Graph_Day", "sign"},
                                          {"Graph_Week", "win95"},
                                          {"Graph_EMail", "winnt"},
                                          {"Graph_Month", "Declare"},
                                          {"LastVisit", "recode"}});
    if (!edited ||
        (rows != Rows::Intact && editor.damageRows(definition, rows == Rows::CutOff) == 0))
        return {};
    return editor.file();
}

} // namespace WinfunAccessFile
