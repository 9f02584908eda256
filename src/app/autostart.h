#pragma once

#include <QByteArray>
#include <QString>

// Start with the desktop session: the autostart entry <config home>/autostart/ostrilo.desktop of the XDG
// Autostart specification.

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString DefaultConfigHome();
QString AutostartEntryPath(const QString& configHome);

// The Exec= value that starts exactly `programPath`: quoted and escaped as the Desktop Entry specification says.
QString DesktopExecValue(const QString& programPath);
QByteArray FormatAutostartEntry(const QString& programPath);

// Writes the entry (creating the folder); replaces an older one.
bool AddRunEntry(const QString& programPath, const QString& configHome, QString* error = nullptr);
// Deletes the entry; no entry is no error.
bool RemoveRunEntry(const QString& configHome, QString* error = nullptr);
// At start with autostart on: an entry that starts another program (the build's, after the program was
// installed, or the reverse) is made to start `programPath`. No entry (the user removed it) stays none.
bool FollowRunEntry(const QString& programPath, const QString& configHome, QString* error = nullptr);

// The running program and the user's config home.
bool AddRunEntry(QString* error = nullptr);
bool RemoveRunEntry(QString* error = nullptr);
