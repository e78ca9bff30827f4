#include "importjob.h"

#include "databasebuilder.h"
#include "entryimporter.h"
#include "importerror.h"
#include "replacementfile.h"
#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

ImportJob::ImportJob(const QString &target, bool replace) : m_target(target), m_replace(replace)
{
    // Replacing a link replaces the file it points to, not the link.
    const QFileInfo info(target);
    if (info.isSymLink() && info.exists())
        m_target = info.canonicalFilePath();
}

ImportJob::ImportJob(const DatabaseSettings &server, bool replace)
    : m_server(server), m_replace(replace)
{
}

QString ImportJob::targetName() const
{
    return m_server ? m_server->describe() : m_target;
}

bool ImportJob::removeFileInProgress()
{
    return ReplacementFile::removeInProgress();
}

void ImportJob::checkTarget() const
{
    // A server's tables are checked as the import begins to write.
    if (m_server)
        return;
    const QFileInfo info(m_target);
    if (info.isDir())
        throw ImportError(QStringLiteral("目标 %1 是文件夹。").arg(m_target));
    if ((info.exists() || info.isSymLink()) && !m_replace)
        throw ImportError(
            QStringLiteral("目标文件 %1 已存在，未作改动。如要替换它，请加上 --replace。")
                .arg(m_target));
    if (!info.absoluteDir().exists())
        throw ImportError(QStringLiteral("目标文件夹 %1 不存在。").arg(info.absolutePath()));
}

void ImportJob::checkSource(const QString &source) const
{
    if (m_server)
        return;
    struct stat read = {}, written = {};
    if (stat(QFile::encodeName(source).constData(), &read) != 0 ||
        stat(QFile::encodeName(m_target).constData(), &written) != 0)
        return;
    if (read.st_dev == written.st_dev && read.st_ino == written.st_ino)
        throw ImportError(
            QStringLiteral("源文件 %1 与目标文件 %2 是同一个文件，未作改动。请另给一个目标文件。")
                .arg(source, m_target));
}

ImportSummary ImportJob::run(TableReader &reader,
                             const std::function<void(qint64, qint64)> &progress)
{
    checkTarget();
    // Finding the table comes before anything is written.
    EntryImporter importer(reader);
    const qint64 total = importer.sourceRowCount();
    const auto report = [&](qint64 done) {
        if (progress)
            progress(done, total);
    };
    if (m_server) {
        try {
            DatabaseBuilder builder(*m_server, m_replace);
            importer.run(builder, report);
            builder.commit();
        } catch (const StoreError &e) {
            throw ImportError(QStringLiteral("无法写入服务器上的数据库：%1").arg(e.message()));
        }
        return importer.summary();
    }
    try {
        // Whatever stops the import (a failure, the progress callback)
        // leaves no new file behind.
        ReplacementFile file(m_target);
        {
            DatabaseBuilder builder(file.path());
            importer.run(builder, report);
            builder.commit();
        }
        if (m_replace && QFileInfo::exists(m_target))
            QFile::setPermissions(file.path(), QFile::permissions(m_target));
        try {
            file.place(m_replace ? ReplacementFile::Existing::Replace
                                 : ReplacementFile::Existing::Keep);
        } catch (const StoreError &e) {
            throw ImportError(e.message());
        }
    } catch (const StoreError &e) {
        throw ImportError(QStringLiteral("无法写入新数据库：%1").arg(e.message()));
    }
    return importer.summary();
}
