#pragma once

#include <QList>
#include <QString>

// An ODBC-style connection string: "KEY=value;KEY=value;...". The store reads
// the database file from DBQ and the password from PWD; the other attributes
// belong to other drivers and are ignored.
class ConnectionString
{
public:
    static ConnectionString parse(const QString &text);

    QString value(const QString &key) const;
    QString databaseFile() const { return value(QStringLiteral("DBQ")); }
    QString password() const { return value(QStringLiteral("PWD")); }

private:
    QList<std::pair<QString, QString>> m_attributes;
};
