#pragma once

#include <QIcon>
#include <QStyle>

// An icon of the desktop's icon theme, or Qt's own standard icon where the theme has none.
QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback);
QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap fallback);

// The program's own icon (window, tray, About).
QIcon ProgramIcon();

// Where no desktop sets an icon theme, one of the common full-colour themes that is installed.
void ChooseFallbackIconTheme();
