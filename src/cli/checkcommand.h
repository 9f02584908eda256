#pragma once

#include "monitor/scheduler.h"

#include <QList>
#include <QString>
#include <QStringList>

// `ostrilo check [--task NAME]... [--favorite TITLE]... [--json]`: the due tasks (or the named ones, or the named
// favorites) run as the window's scheduler runs them, writing the same files and sending the same notices.
// Status 0 nothing new, 1 new files, 2 an error (which wins over new files).
int RunCheckCommand(const QStringList& arguments);

// The reports as a JSON array, one object per favorite: title, group, task, folder, result, newFiles (and
// mailError when the notice was not sent).
QString CheckReportsJson(const QList<FavoriteReport>& reports);
