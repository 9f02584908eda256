// The keyboard: every command has a key or a mnemonic, no two commands that work at the same time share a key,
// and the keys do what the commands do, on the page that shows them.

#include "mainwindowfixture.h"
#include "ui/navigation.h"
#include "ui/shortcuts.h"

#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

class KeysTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

    MainWindow& StartActive()
    {
        MainWindow& form = f.Start();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qWarning("the window did not become active");
        return form;
    }

    // A menu item reached by its letter: "&" before one character.
    static bool HasMnemonic(const QAction* action)
    {
        const QString text = QString(action->text()).remove(u"&&"_s);
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size();
    }

    // The keys of what works now: the commands on shown widgets, and the window's own shortcuts.
    static QStringList ActiveKeys(MainWindow& form)
    {
        QStringList keys;
        for (QAction* action : form.findChildren<QAction*>()) {
            if (action->shortcut().isEmpty() || !action->isEnabled())
                continue;
            const QList<QObject*> owners = action->associatedObjects();
            // A menu's items work while the menu sits in the shown menu bar; a page's while the page shows.
            const bool shown = std::any_of(owners.begin(), owners.end(), [](QObject* owner) {
                if (auto* menu = qobject_cast<QMenu*>(owner)) {
                    const QList<QObject*> bars = menu->menuAction()->associatedObjects();
                    return std::any_of(bars.begin(), bars.end(), [](QObject* bar) {
                        return qobject_cast<QMenuBar*>(bar) && static_cast<QMenuBar*>(bar)->isVisible();
                    });
                }
                auto* widget = qobject_cast<QWidget*>(owner);
                return widget && widget->isVisible();
            });
            if (shown)
                keys << action->shortcut().toString();
        }
        for (QShortcut* shortcut : form.findChildren<QShortcut*>()) {
            if (shortcut->context() == Qt::WindowShortcut && shortcut->isEnabled())
                keys << shortcut->key().toString();
        }
        return keys;
    }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    void everyCommandHasAKeyOrAMnemonic()
    {
        MainWindow& form = f.Start();
        QStringList without;
        for (QAction* action : form.findChildren<QAction*>()) {
            // Separators, and the toolbars' and menus' own actions, carry no name.
            if (action->isSeparator() || action->objectName().isEmpty())
                continue;
            if (action->shortcut().isEmpty() && !HasMnemonic(action))
                without << action->objectName();
        }
        QVERIFY2(without.isEmpty(), qPrintable(without.join(u", "_s)));
        for (QAction* menu : form.menuBar()->actions())
            QVERIFY2(HasMnemonic(menu), qPrintable(menu->text()));
        // The key of a command is named in its tooltip.
        QCOMPARE(f.form->findChild<QAction*>(u"scanNowAction"_s)->toolTip().right(4), u"(F5)"_s);
    }

    void noTwoCommandsOfAPageShareAKey()
    {
        MainWindow& form = f.Start();
        for (const Navigation::Place place :
             {Navigation::Place::Groups, Navigation::Place::Tasks, Navigation::Place::Scanner,
              Navigation::Place::FindFolders, Navigation::Place::FindFiles, Navigation::Place::Statistics,
              Navigation::Place::History, Navigation::Place::Options}) {
            form.Navigator().Show(place);
            // Every command on, as when each has something to work on.
            for (QAction* action : form.findChildren<QAction*>())
                action->setEnabled(true);
            const QStringList keys = ActiveKeys(form);
            const QSet<QString> distinct(keys.begin(), keys.end());
            QVERIFY2(distinct.size() == keys.size(), qPrintable(CurrentPage() + u": "_s + keys.join(u' ')));
        }
        form.Navigator().ShowStart();
        const QStringList keys = ActiveKeys(form);
        QVERIFY2(keys.contains(u"F5"_s) && keys.contains(u"Ctrl+F"_s) && keys.contains(u"Ctrl+Q"_s),
                 qPrintable(keys.join(u' ')));
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }

    void theKeysLeadToThePagesAndWorkOnTheShownPage()
    {
        MainWindow& form = StartActive();
        QCOMPARE(CurrentPage(), u"Favorites"_s);
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(CurrentPage(), u"SearchFiles"_s);
        QCOMPARE(QApplication::focusWidget(), f.Find<QWidget>(u"ListFiles"_s));
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(CurrentPage(), u"SearchFolders"_s);
        QTest::keyClick(&form, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(CurrentPage(), u"History"_s);
        QTest::keyClick(&form, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(CurrentPage(), u"Options"_s);

        // Insert on the Groups tab asks for a new group's name.
        Choose(u"groupsAction"_s);
        QVERIFY(!f.dialog->isVisible());
        QTest::keyClick(&form, Qt::Key_Insert);
        QVERIFY(f.dialog->isVisible());
        QVERIFY(f.dialog->findChild<QLineEdit*>(u"groupNameEdit"_s)->isVisible());
    }
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
