#pragma once

#include <QString>

// While it lives, this thread touches files with the access rights of an
// ordinary user (nobody), for the read-only cases: the suite runs as root,
// whom file permissions do not stop. Does nothing when not run as root.
class OrdinaryUser
{
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    // Whether writing the file, or creating a file in the directory, is
    // refused now.
    static bool cannotWrite(const QString &path);

private:
    bool m_switched = false;
};
