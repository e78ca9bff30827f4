#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// A PostgreSQL 15 server of its own in a folder, for the tests and the
// benchmark: its cluster, made with initdb, in FOLDER/data, and its Unix
// socket in FOLDER, nothing on the network. Run as root, the server's
// programs run as an unprivileged user, which the server requires. The
// server ends with this object, and also when the process that started it
// dies.
//
// The superuser "admin" connects over the socket without a password; every
// other role must give its password.
class LocalServer
{
public:
    // The folder is made if it is not there. A cluster left in it by an
    // earlier run is used again.
    explicit LocalServer(const QString &folder);
    ~LocalServer();
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    // Makes the cluster unless there is one, then starts the server and
    // waits until it takes connections. Extra settings go to the server's
    // command line as -c NAME=VALUE. Throws std::runtime_error.
    void start(const QStringList &settings = {});
    // Makes the cluster as a streaming replica of the primary
    // (pg_basebackup -R) unless there is one, then starts it.
    void startAsReplicaOf(const LocalServer &primary);
    // Stops the server; no error when it is not running.
    void stop();
    bool isRunning() const;

    // What a client gives as the host: the socket's folder.
    QString host() const { return m_folder; }
    int port() const { return Port; }
    static QString superuser() { return QStringLiteral("admin"); }

    // Runs the statements as the superuser in the database, one after the
    // other; throws std::runtime_error with the server's message.
    void exec(const QString &database, const QStringList &statements) const;
    // The first column of the first row of the query, as text.
    QString queryValue(const QString &database, const QString &sql) const;

    // The folder of PostgreSQL 15's programs.
    static QString programFolder();

private:
    struct Connection;
    static constexpr int Port = 5432;
    Connection connect(const QString &database) const;
    QString dataFolder() const;
    void run(const QString &program, const QStringList &arguments) const;
    void prepareProcess(QProcess &process) const;
    void launch(const QStringList &settings);

    QString m_folder;
    std::unique_ptr<QProcess> m_server;
};
