/*
 * Resolves the kernel's link to the running executable into a canonical path.
 */
#include "platform/programpath.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

QString ProgramFilePath()
{
    return QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
}
