#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QWidget;

// The keys of the window's commands, in one table: each applies to the command of that object name, on the page
// that shows it (a page's commands work while it is shown, so the same key serves each page's own Scan or Delete).
struct CommandKey
{
    QString action;
    QKeySequence key;
};

const QList<CommandKey>& CommandKeys();

// Gives every command of `window` listed in CommandKeys its key, and names the key in its tooltip.
void ApplyCommandKeys(QWidget* window);
