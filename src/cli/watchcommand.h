#pragma once

#include <QString>
#include <QStringList>

// `ostrilo watch`: the scheduled checks without a window, for a service of the user's session (ostrilo.service).
// Each run's history entry and every error go to standard error, which the journal keeps; SIGTERM and SIGINT end it.
int RunWatchCommand(const QStringList& arguments);

// A line of the watcher's log. Under systemd (JOURNAL_STREAM set) it carries the journal's priority prefix, so
// that errors show as errors there.
QString LogLine(const QString& text, bool error, bool journal);
