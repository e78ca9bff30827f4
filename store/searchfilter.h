#pragma once

#include <optional>
#include <QString>

// What the search page asks for. No keyword: empty text; no library or
// category filter: std::nullopt.
struct SearchFilter
{
    QString keyword;
    std::optional<QString> library;
    std::optional<int> category;
};
