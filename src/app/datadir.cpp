/*
 * Works out the data folder from the process environment and creates it.
 */
#include "app/datadir.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString DataDirFor(const QProcessEnvironment& env)
{
    QString base = env.value(u"APPDATA"_s);
    if (base.size() >= 255)
        base.clear();
    // The base directory specification: a relative $XDG_DATA_HOME is invalid and is ignored.
    if (base.isEmpty() && QDir::isAbsolutePath(env.value(u"XDG_DATA_HOME"_s)))
        base = env.value(u"XDG_DATA_HOME"_s);
    if (base.isEmpty())
        base = env.value(u"HOME"_s, QDir::homePath()) + u"/.local/share"_s;
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + u"Ostrilo/"_s;
}

QString SettleDataDir(const QProcessEnvironment& env)
{
    const QString dir = DataDirFor(env);
    QDir().mkpath(dir);
    return dir;
}
