#pragma once

#include <QTemporaryDir>

// A small file system of its own, to fill up for real: a 4 MB tmpfs mounted
// on a temporary folder, which needs the right to mount.
class SmallDisk
{
public:
    SmallDisk();
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // Writes a filler file until the disk refuses more, then gives back the
    // given number of bytes.
    void fill(qint64 leave);
    // Removes the filler.
    void free();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
