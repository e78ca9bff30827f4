#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <utility>

class QSqlDatabase;

// A statement with the values bound to its named placeholders. Every value
// from the user or from a list travels this way, never inside the text.
struct Statement
{
    QString sql;
    QList<std::pair<QString, QVariant>> bindings;

    // Prepares, binds and runs the statement, reading its rows forward only;
    // throws StoreError with the engine's message.
    QSqlQuery run(QSqlDatabase &db) const;

    // A value as the engines receive it: every value the store writes or
    // looks for passes here, whatever the engine and whichever way it is
    // bound. A text goes as the characters it holds, a lone surrogate as
    // U+FFFD, so that the characters after it stay.
    static QVariant bound(const QVariant &value);
    static void bind(QSqlQuery &query, const QString &placeholder, const QVariant &value);
};
