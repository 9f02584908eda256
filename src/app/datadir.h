#pragma once

#include <QProcessEnvironment>
#include <QString>

// The folder of every data file, ending in "/": "APPDATA" when set and shorter than 255 characters, else
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; then "Ostrilo/".
QString DataDirFor(const QProcessEnvironment& env);

// Settles the data folder of this process and creates it when missing. A folder that cannot be created is not
// reported here: every later read then finds no file and every write reports its own failure.
QString SettleDataDir(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
