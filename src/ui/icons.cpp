#include "ui/icons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap fallback)
{
    for (const QString& name : names) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return QApplication::style()->standardIcon(fallback);
}

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback)
{
    return ThemeIcon(QStringList{name}, fallback);
}

// The resources of a static library are registered by hand.
static void RegisterResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(ostrilo);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon ProgramIcon()
{
    RegisterResources();
    // The drawing for any size and scale; the pictures drawn for the small sizes where they exist.
    QIcon icon;
    icon.addFile(u":/icons/ostrilo.svg"_s);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/ostrilo-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

void ChooseFallbackIconTheme()
{
    const QStringList dirs =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, u"icons"_s, QStandardPaths::LocateDirectory);
    const auto installed = [&dirs](const QString& theme) {
        return std::any_of(dirs.begin(), dirs.end(), [&theme](const QString& dir) {
            return QFileInfo::exists(QDir(dir).filePath(theme + u"/index.theme"_s));
        });
    };
    // A desktop may name a theme that is not installed here (a KDE session without Breeze): that is none.
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != u"hicolor"_s && installed(current))
        return;
    // On a dark palette the dark variant first, where there is one.
    const QPalette palette = QGuiApplication::palette();
    const bool dark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
    QStringList candidates = {u"breeze"_s, u"Adwaita"_s, u"Papirus"_s, u"elementary"_s, u"gnome"_s};
    if (dark)
        candidates = QStringList{u"breeze-dark"_s, u"Papirus-Dark"_s} + candidates;
    for (const QString& theme : candidates) {
        if (installed(theme)) {
            QIcon::setFallbackThemeName(theme);
            return;
        }
    }
}
