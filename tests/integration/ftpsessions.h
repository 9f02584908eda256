#pragma once

// What the FTP tests open their sessions with, and a count of this process's open descriptors to see that a session
// left nothing open.

#include "discovery/ftpaccess.h"

#include <QDir>
#include <QString>

namespace ftptest {

using namespace Qt::StringLiterals;

inline int OpenDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

inline FtpLogin Anonymous(bool passive = true)
{
    FtpLogin login;
    login.passive = passive;
    return login;
}

} // namespace ftptest
