#include "winfuncolumns.h"

namespace WinfunColumns {

const QList<WinfunColumn> &all()
{
    using K = WinfunColumn::Kind;
    using W = WinfunColumn::Written;
    using E = FunctionEntry;
    static const QList<WinfunColumn> table = {
        {QStringLiteral("name"), K::Text, W::OnInsert, true, {}, &E::name},
        {QStringLiteral("libsclass"), K::Text, W::Detail, true, {}, &E::library},
        {QStringLiteral("class"), K::Integer, W::Detail, false, {}, &E::category},
        {QStringLiteral("win95"), K::YesNo, W::Detail, false, {}, &E::win95},
        {QStringLiteral("winnt"), K::YesNo, W::Detail, false, {}, &E::winnt},
        {QStringLiteral("explain"), K::Text, W::Detail, false, {}, &E::description},
        {QStringLiteral("declare"), K::Text, W::Detail, false, {}, &E::declaration},
        {QStringLiteral("others"), K::Text, W::Detail, false, {}, &E::notes},
        {QStringLiteral("returned"), K::Text, W::Never, false, {}, &E::returned},
        {QStringLiteral("parameter"), K::Text, W::Never, false, {}, &E::parameter},
        {QStringLiteral("other"), K::Text, W::Never, false, {}, &E::other},
        {QStringLiteral("recode"), K::Text, W::Detail, false, {}, &E::example},
        {QStringLiteral("sign"), K::Boolean, W::Bookmark, false, false, &E::bookmarked},
    };
    return table;
}

const WinfunColumn *find(const QString &name)
{
    for (const WinfunColumn &column : all()) {
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    }
    return nullptr;
}

} // namespace WinfunColumns
