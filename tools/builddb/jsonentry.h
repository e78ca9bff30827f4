#pragma once

#include <QJsonObject>
#include <QVariantHash>

// One entry of the builder's input: a JSON object with the column names of
// winfun as keys. Each value must be of its column's kind: a text column
// takes a string, the category an integer, the bookmark true or false (or 0
// or 1); null stands for an absent value. Nothing is converted on a guess: a
// value of another kind is an error, not an empty text or a 1.
namespace JsonEntry {

// The values by column. Throws StoreError that names the key and what is
// wrong with its value.
QVariantHash values(const QJsonObject &object);

} // namespace JsonEntry
