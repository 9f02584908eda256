/*
 * Gives the main-window tests one WindowFixture and short ways to read what the window shows: the
 * current page and Presets tab, the two status labels, and a list's texts. Choose clicks a
 * navigation or menu item by its name. WriteTwoHistoryEntries puts a two-run history file in the
 * data folder; the tests call it before f.Start(), so the window reads it at start-up.
 */
#pragma once

// The main window on its own data folder, with its pages, status and navigation reached by name.

#include "app/treefile.h"
#include "monitor/history.h"
#include "monitor/scheduler.h"
#include "ui/activity.h"
#include "ui/application.h"
#include "ui/busyindicator.h"
#include "ui/navbar.h"
#include "ui/resourceopener.h"
#include "ui/sessionend.h"
#include "ui/taskstab.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>

using namespace Qt::StringLiterals;

class MainWindowFixture
{
protected:
    WindowFixture f;

    // A page's name is the objectName of the stack's current widget, for example "Favorites" right
    // after start-up; CurrentSubPage does the same for the Presets tabs.
    QString CurrentPage() const { return f.Find<QStackedWidget>(u"pageStack"_s)->currentWidget()->objectName(); }
    QString CurrentSubPage() const { return f.Find<QTabWidget>(u"PagePresets"_s)->currentWidget()->objectName(); }
    QString StateText() const { return f.Find<QLabel>(u"statusStateLabel"_s)->text(); }
    QString ProgressText() const { return f.Find<QLabel>(u"statusProgressLabel"_s)->text(); }

    // A click on a navigation item or a menu item by its name.
    void Choose(const QString& name) const
    {
        // An action is triggered, not clicked, so a menu item works while its menu is closed. A
        // button of that name is looked for and clicked with the left button only when no action
        // has the name.
        if (auto* action = f.form->findChild<QAction*>(name))
            action->trigger();
        else if (auto* item = f.Find<QAbstractButton>(name))
            QTest::mouseClick(item, Qt::LeftButton);
    }

    static QStringList Texts(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // Two days of "Every day" runs in the history file.
    void WriteTwoHistoryEntries()
    {
        // Newest first: index 0 holds the later day. aRunKeepsTheHistoryEntriesTheUserOpened
        // expects the older entry, with its "is not changed" child, below it.
        TreeNodes history(2);
        history[0].text = u"2026-01-02 10:00:00 - [Every day]"_s;
        history[0].children.push_back({u"\"Home\" has been changed! 1 new file(s)"_s, {}});
        history[1].text = u"2026-01-01 10:00:00 - [Every day]"_s;
        history[1].children.push_back({u"\"Home\" is not changed"_s, {}});
        f.WriteDataFile(u"ostrilo.log"_s, FormatTreeText(history));
    }
};
