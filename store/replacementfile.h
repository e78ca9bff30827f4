#pragma once

#include <QString>

// A new version of a file, written under a hidden name in the same folder
// and then put in its place in one step: whoever opens the file sees the
// old version or the complete new one, never a part. The folder is synced
// after the move, so that a power cut right after it cannot take the new
// file back.
//
// A run that is killed leaves its hidden files behind; the next run on the
// same file removes them. Each run holds a lock on a file of its own while
// it lives, so that runs at the same time never remove each other's files.
//
// Names beside TARGET: ".TARGET.XXXXXX.lock" (the lock) and
// ".TARGET.XXXXXX.new" (the new file, with SQLite's "-journal", "-wal" and
// "-shm" beside it).
class ReplacementFile
{
public:
    enum class Existing
    {
        Replace, // an existing target is replaced
        Keep     // an existing target is kept, and placing fails
    };

    // Removes what killed runs on target left, and reserves a new name.
    // Throws StoreError when no file can be made in the target's folder.
    explicit ReplacementFile(const QString &target);
    // Removes the new file unless it was placed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Where the new file is to be written; nothing is there yet.
    QString path() const { return m_path; }

    // Syncs the new file, moves it onto the target and syncs the folder.
    // Throws StoreError when it cannot, or, with Existing::Keep, when the
    // target exists (also when it appeared only while the new file was
    // written); the target is then as it was.
    void place(Existing existing);

    // Removes the files of the run in progress, if any, and returns whether
    // there was one. For a signal handler, as the process ends without
    // unwinding: async-signal-safe.
    static bool removeInProgress();

private:
    void removeStale() const;
    void removeWritten() const;

    QString m_target;
    QString m_lock;
    QString m_path;
    int m_lockFd = -1;
    bool m_placed = false;
};
