#include "localserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <libpq-fe.h>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// The server refuses to run as root: as root its programs run as the user
// the server's package made, or as nobody.
struct Account
{
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

Account serverAccount()
{
    Account account;
    if (geteuid() != 0)
        return account;
    const passwd *user = getpwnam("postgres");
    if (!user)
        user = getpwnam("nobody");
    if (!user)
        fail(QStringLiteral("no unprivileged user to run the server as"));
    account.switchUser = true;
    account.uid = user->pw_uid;
    account.gid = user->pw_gid;
    return account;
}

const char *const HbaConf =
    "# Written by the test server: the superuser over the socket without a\n"
    "# password, every other role with its password.\n"
    "local all admin trust\n"
    "local replication admin trust\n"
    "local all all scram-sha-256\n";

} // namespace

struct LocalServer::Connection
{
    PGconn *conn = nullptr;
    explicit Connection(PGconn *c) : conn(c) {}
    Connection(Connection &&other) noexcept : conn(std::exchange(other.conn, nullptr)) {}
    ~Connection() { PQfinish(conn); }
};

LocalServer::LocalServer(const QString &folder) : m_folder(QDir(folder).absolutePath())
{
    if (!QDir().mkpath(m_folder))
        fail(QStringLiteral("cannot make %1").arg(m_folder));
    const Account account = serverAccount();
    if (account.switchUser &&
        chown(QFile::encodeName(m_folder).constData(), account.uid, account.gid) != 0)
        fail(QStringLiteral("cannot hand %1 to the server's user").arg(m_folder));
}

LocalServer::~LocalServer()
{
    stop();
}

QString LocalServer::programFolder()
{
    return QStringLiteral("/usr/lib/postgresql/15/bin");
}

QString LocalServer::dataFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("data"));
}

void LocalServer::prepareProcess(QProcess &process) const
{
    const Account account = serverAccount();
    process.setWorkingDirectory(m_folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_folder);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("PGPASSWORD"));
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([account] {
        if (account.switchUser &&
            (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
            _exit(126);
        // Set after the change of user, which clears it: the server goes
        // when whoever started it goes, also when that one crashes.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

void LocalServer::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    prepareProcess(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QDir(programFolder()).filePath(program), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        fail(QStringLiteral("%1 failed: %2")
                 .arg(program, QString::fromLocal8Bit(process.readAll())));
}

void LocalServer::start(const QStringList &settings)
{
    if (!QFile::exists(QDir(dataFolder()).filePath(QStringLiteral("PG_VERSION")))) {
        run(QStringLiteral("initdb"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-E"), QStringLiteral("UTF8"),
             QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-U"), superuser(),
             QStringLiteral("--auth=trust")});
        QFile hba(QDir(dataFolder()).filePath(QStringLiteral("pg_hba.conf")));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(HbaConf) < 0)
            fail(QStringLiteral("cannot write %1").arg(hba.fileName()));
    }
    launch(settings);
}

void LocalServer::startAsReplicaOf(const LocalServer &primary)
{
    if (!QFile::exists(QDir(dataFolder()).filePath(QStringLiteral("PG_VERSION"))))
        run(QStringLiteral("pg_basebackup"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-h"), primary.host(),
             QStringLiteral("-p"), QString::number(primary.port()), QStringLiteral("-U"),
             superuser(), QStringLiteral("-R"), QStringLiteral("-X"), QStringLiteral("stream"),
             QStringLiteral("--checkpoint=fast")});
    launch({});
}

void LocalServer::launch(const QStringList &settings)
{
    if (isRunning())
        return;
    m_server = std::make_unique<QProcess>();
    prepareProcess(*m_server);
    m_server->setStandardOutputFile(QDir(m_folder).filePath(QStringLiteral("server.log")),
                                    QIODevice::Append);
    m_server->setStandardErrorFile(QDir(m_folder).filePath(QStringLiteral("server.log")),
                                   QIODevice::Append);
    QStringList arguments = {QStringLiteral("-D"), dataFolder(),
                             QStringLiteral("-k"), m_folder,
                             QStringLiteral("-p"), QString::number(Port),
                             QStringLiteral("-c"), QStringLiteral("listen_addresses=")};
    for (const QString &setting : settings)
        arguments << QStringLiteral("-c") << setting;
    m_server->start(QDir(programFolder()).filePath(QStringLiteral("postgres")), arguments);
    if (!m_server->waitForStarted())
        fail(QStringLiteral("the server did not start: %1").arg(m_server->errorString()));

    const QByteArray conninfo = QStringLiteral("host='%1' port=%2 dbname=postgres user=%3")
                                    .arg(host())
                                    .arg(Port)
                                    .arg(superuser())
                                    .toUtf8();
    QDeadlineTimer deadline(60000);
    while (PQping(conninfo.constData()) != PQPING_OK) {
        if (m_server->state() != QProcess::Running || deadline.hasExpired()) {
            QFile log(QDir(m_folder).filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            const QByteArray text = log.readAll().right(2000);
            stop();
            fail(QStringLiteral("the server in %1 did not come up: %2")
                     .arg(m_folder, QString::fromUtf8(text)));
        }
        QThread::msleep(20);
    }
}

bool LocalServer::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running;
}

void LocalServer::stop()
{
    if (!m_server)
        return;
    if (m_server->state() == QProcess::Running) {
        // The fast shutdown: sessions are ended, nothing is waited for.
        ::kill(pid_t(m_server->processId()), SIGINT);
        if (!m_server->waitForFinished(60000)) {
            m_server->kill();
            m_server->waitForFinished();
        }
    }
    m_server.reset();
}

LocalServer::Connection LocalServer::connect(const QString &database) const
{
    const char *keys[] = {"host", "port", "dbname", "user", nullptr};
    const QByteArray hostText = host().toUtf8(), portText = QByteArray::number(Port),
                     databaseText = database.toUtf8(), userText = superuser().toUtf8();
    const char *values[] = {hostText.constData(), portText.constData(), databaseText.constData(),
                            userText.constData(), nullptr};
    Connection connection{PQconnectdbParams(keys, values, 0)};
    if (PQstatus(connection.conn) != CONNECTION_OK)
        fail(QString::fromUtf8(PQerrorMessage(connection.conn)));
    return connection;
}

void LocalServer::exec(const QString &database, const QStringList &statements) const
{
    const Connection connection = connect(database);
    for (const QString &sql : statements) {
        PGresult *result = PQexec(connection.conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(QStringLiteral("%1: %2").arg(sql,
                                              QString::fromUtf8(PQerrorMessage(connection.conn))));
    }
}

QString LocalServer::queryValue(const QString &database, const QString &sql) const
{
    const Connection connection = connect(database);
    PGresult *result = PQexec(connection.conn, sql.toUtf8().constData());
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    const QString value =
        ok && PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
    PQclear(result);
    if (!ok)
        fail(QStringLiteral("%1: %2").arg(sql, QString::fromUtf8(PQerrorMessage(connection.conn))));
    return value;
}
