#pragma once

#include <QString>

// The one mapping from a favorite's Title to the file of its new-file list; every reader and writer uses it.
// A Title that is a valid file name (no "/" or NUL, not empty, not "." or "..", at most 250 bytes in UTF-8)
// gives Title + ".new". Any other gives a stable name that stays inside the data folder: a readable cleaned
// prefix of the Title, "~", a hash of the whole Title, ".new".
QString NewFileName(const QString& title);

// The full path of that file in the data folder.
QString NewFilePath(const QString& dataDir, const QString& title);
