#pragma once

struct pg_conn;
class QSqlDatabase;

// The libpq connection behind a Qt SQL connection, for what Qt does not
// offer: reading rows without a QVariant each, sending rows by COPY.
// Throws StoreError when db is not a PostgreSQL connection.
pg_conn *postgresHandle(QSqlDatabase &db);
