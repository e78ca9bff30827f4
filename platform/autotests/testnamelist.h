#pragma once

#include "namelist.h"

#include <QStringList>

// A list of these names, in this order.
inline NameList nameList(const QStringList &names)
{
    NameList list;
    for (const QString &name : names)
        list.append(name);
    return list;
}
