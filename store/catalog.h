#pragma once

#include <QStringList>

// The two fixed tables that give the columns `class` and `libsclass` their
// meaning. A category's number is its position in categories().
namespace Catalog {

const QStringList &categories();
const QStringList &libraries();

} // namespace Catalog
