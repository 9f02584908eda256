#pragma once

#include <QString>

// The absolute path of the running program file (/proc/self/exe), empty when it cannot be read.
QString ProgramFilePath();
