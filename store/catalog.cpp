#include "catalog.h"

namespace Catalog {

const QStringList &categories()
{
    static const QStringList table = {
        QStringLiteral("未分类"),          QStringLiteral("控件与消息函数"),
        QStringLiteral("硬件与系统函数"),  QStringLiteral("设备场景函数"),
        QStringLiteral("绘图函数"),        QStringLiteral("位图、图标和光栅运算函数"),
        QStringLiteral("菜单函数"),        QStringLiteral("文本和字体函数"),
        QStringLiteral("打印函数"),        QStringLiteral("文件处理函数"),
        QStringLiteral("Windows消息函数"), QStringLiteral("网络函数"),
        QStringLiteral("进程和线程函数"),  QStringLiteral("同步函数(包括互斥体，信号机和事件函数)"),
        QStringLiteral("其它分类"),
    };
    return table;
}

const QStringList &libraries()
{
    // The spelling is part of the data: some names carry ".dll", some none.
    static const QStringList table = {
        QStringLiteral("advapi32.dll"), QStringLiteral("comdlg32.dll"),
        QStringLiteral("gdi32"),        QStringLiteral("imm32.dll"),
        QStringLiteral("kernel32"),     QStringLiteral("lz32.dll"),
        QStringLiteral("mpr.dll"),      QStringLiteral("netapi32.dll"),
        QStringLiteral("shell32.dll"),  QStringLiteral("user32"),
        QStringLiteral("version.dll"),  QStringLiteral("winmm.dll"),
        QStringLiteral("winspool.drv"),
    };
    return table;
}

} // namespace Catalog
