#pragma once

#include <QString>
#include <QStringList>

// `ostrilo search RANGE MASKS [--json]`: the file search, one UNC path per line as it is found.
int RunSearchCommand(const QStringList& arguments);

// A found-file list as CSV (a "path" column) and as a JSON array.
QString FileListCsv(const QStringList& paths);
QString FileListJson(const QStringList& paths);
