#include "app/autostart.h"

#include "app/textlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString DefaultConfigHome()
{
    // The base directory specification says a relative $XDG_CONFIG_HOME is invalid and is to be ignored.
    const QString env = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return env;
    return QDir::homePath() + u"/.config"_s;
}

QString AutostartEntryPath(const QString& configHome)
{
    return configHome + u"/autostart/ostrilo.desktop"_s;
}

QString DesktopExecValue(const QString& programPath)
{
    // Desktop Entry specification, "The Exec key": an argument holding a reserved character is quoted, and inside
    // the quotes ", `, $ and \ take a backslash; a literal % is written %%. The value is then a string value,
    // whose own escapes (\\, \n, \t, \r) apply on top.
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    bool quote = false;
    for (QChar c : programPath) {
        if (reserved.contains(c)) {
            quote = true;
            break;
        }
    }
    QString arg;
    if (quote) {
        arg += u'"';
        for (QChar c : programPath) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                arg += u'\\';
            arg += c;
        }
        arg += u'"';
    } else {
        arg = programPath;
    }
    arg.replace(u"%"_s, u"%%"_s);

    QString value;
    for (QChar c : arg) {
        if (c == u'\\')
            value += u"\\\\"_s;
        else if (c == u'\n')
            value += u"\\n"_s;
        else if (c == u'\t')
            value += u"\\t"_s;
        else if (c == u'\r')
            value += u"\\r"_s;
        else
            value += c;
    }
    return value;
}

QByteArray FormatAutostartEntry(const QString& programPath)
{
    const QString text = u"[Desktop Entry]\n"
                         u"Type=Application\n"
                         u"Name=Ostrilo\n"
                         u"Exec="_s +
                         DesktopExecValue(programPath) + u"\nTerminal=false\n"_s;
    return text.toUtf8();
}

bool AddRunEntry(const QString& programPath, const QString& configHome, QString* error)
{
    const QString path = AutostartEntryPath(configHome);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = u"Cannot create the folder \"%1\"."_s.arg(folder);
        return false;
    }
    return WriteFileAtomic(path, FormatAutostartEntry(programPath), error);
}

bool RemoveRunEntry(const QString& configHome, QString* error)
{
    const QString path = AutostartEntryPath(configHome);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        if (error)
            *error = FileErrorText(u"Cannot remove"_s, path, file.errorString());
        return false;
    }
    return true;
}

bool FollowRunEntry(const QString& programPath, const QString& configHome, QString* error)
{
    QFile entry(AutostartEntryPath(configHome));
    if (!entry.exists())
        return true;
    const QByteArray wanted = FormatAutostartEntry(programPath);
    // A large or unreadable file is no entry of ours to compare; it is replaced like any other.
    if (entry.open(QIODevice::ReadOnly) && entry.read(wanted.size() + 1) == wanted)
        return true;
    entry.close();
    return AddRunEntry(programPath, configHome, error);
}

bool AddRunEntry(QString* error)
{
    return AddRunEntry(QCoreApplication::applicationFilePath(), DefaultConfigHome(), error);
}

bool RemoveRunEntry(QString* error)
{
    return RemoveRunEntry(DefaultConfigHome(), error);
}
