#pragma once

#include "faulttally.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The program under faults: bad database files, awkward paths, another
// program's changes, write locks, a full disk, a writer killed mid-run,
// hostile texts, damaged Access files to import. Each fault must give the user a clear message,
// leave the program usable and leave the file intact. The figures per group are printed at the end.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badFiles_data();
    void badFiles();
    void unreadableEntryIsNotOverwritten_data();
    void unreadableEntryIsNotOverwritten();
    void schemaChangedMeanwhile_data();
    void schemaChangedMeanwhile();
    void fileGoneMeanwhile_data();
    void fileGoneMeanwhile();
    void changedWhileConfirming_data();
    void changedWhileConfirming();
    void bookmarkNotFound_data();
    void bookmarkNotFound();
    void awkwardPaths_data();
    void awkwardPaths();
    void writeLock_data();
    void writeLock();
    void writeLockAtStart();
    void fullDisk_data();
    void fullDisk();
    void killedWriter();
    void killedWriterReadOnlyAfter();
    void hostileTexts_data();
    void hostileTexts();
    void hostileTextsInStore_data();
    void hostileTextsInStore();
    void foreignBytes();
    void loneSurrogates_data();
    void loneSurrogates();
    void uneditedModification_data();
    void uneditedModification();
    void damagedAccessFiles_data();
    void damagedAccessFiles();
    void longNames();
    void passwordNeverShown();
    void cleanupTestCase();
};

namespace FaultSuite {

// The box captions and texts the program shows.
extern const QString Title;
extern const QString StartupText;
extern const QString StartupCaption;
// The database password of the run; distinctive enough that any trace of
// it in a message is found.
extern const QString Password;

// The figures of the whole run.
FaultTally &tally();
// Starts a case of the group: declares its counters after "tried", which
// it counts. Returns the group.
QString beginCase(const QString &group, const QStringList &counters);
// Keeps messages with control characters readable in failure output.
QString printable(const QString &text);
// The faultwriter program beside the suite.
QString writerPath();

} // namespace FaultSuite
