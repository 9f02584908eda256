#pragma once

// The window on its own data folder, with the Favorites page's controls reached by name, for the tests of the
// Favorites page, the Groups tab and the properties dialog.

#include "app/texts.h"
#include "app/treefile.h"
#include "discovery/ftpaccess.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "favorites/mylistview.h"
#include "favorites/newfilename.h"
#include "monitor/mailer.h"
#include "monitor/scheduler.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "ui/activity.h"
#include "ui/desktopalert.h"
#include "ui/navbar.h"
#include "ui/noticesound.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

inline const QString kShare = u"\\\\Server\\Public\\"_s;
inline const QString kLongAgo = u"2026-01-02 10:00:00"_s;

inline Favorite Fav(const QString& title, const QString& group, const QString& count = u"0"_s,
                    const QString& mask = u"*"_s)
{
    return Favorite::Make(title, u"\\\\Host\\"_s + title + u"\\"_s, group, u"Every day"_s, count, mask, kLongAgo);
}

// The test share: every host answers, and each folder lists one file written a minute ago. No mail goes out; nothing
// leaves the process.
inline NetworkServices CheckFakes()
{
    auto network = std::make_shared<testsupport::FakeNetwork>();
    network->AnswersEveryHost().SetLocalAddress(u"198.18.0.1"_s);
    auto shares = std::make_shared<testsupport::FakeShares>();
    shares->OtherFolders([](const QString&, QList<ShareEntry>* entries) {
        *entries = {
            testsupport::ShareFile(u"report.doc"_s).WrittenAt(QDateTime::currentDateTimeUtc().addSecs(-60)).Sized(10)};
        return ListStatus::Ok;
    });
    auto mailer = std::make_shared<testsupport::FakeMailer>();
    mailer->CannotConnect();
    return {network, shares, std::make_shared<testsupport::FakeFtp>(), mailer};
}

class FavoritesFixture
{
protected:
    WindowFixture f;

    void WriteGroup(const QString& name, const QList<Favorite>& favorites)
    {
        f.WriteDataFile(name + u".grp"_s, FormatGroupFile(favorites));
    }
    QList<Favorite> StoredGroup(const QString& name) const { return ParseGroupFile(f.ReadDataFile(name + u".grp"_s)); }
    TMyListView& View(const QString& name) const { return *f.state->Groups.GroupView(name); }

    QTreeWidget* List() const { return f.Find<QTreeWidget>(u"favoritesList"_s); }
    NavBarGroup* Navigation() const { return f.Find<NavBarGroup>(u"FavoritesGroup"_s); }
    QListWidget* Groups() const { return f.Find<QListWidget>(u"ListGroups"_s); }
    // The tray menu's submenu of a group, as the menu holds it now.
    QMenu* TrayGroup(int index) const
    {
        for (QAction* action : f.form->Tray().Menu()->actions()) {
            if (action->menu() && action->menu()->objectName() == u"TrayGroup%1"_s.arg(index))
                return action->menu();
        }
        return nullptr;
    }
    bool Enabled(const QString& action) const { return f.Find<QAction>(action)->isEnabled(); }
    QString ShownPage() const { return f.Find<QStackedWidget>(u"pageStack"_s)->currentWidget()->objectName(); }

    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            rows << List()->topLevelItem(i)->text(0);
        return rows;
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (QAbstractButton* item : Navigation()->Items())
            captions << item->text();
        return captions;
    }

    void ClickGroup(int index) { QTest::mouseClick(Navigation()->Items().at(index), Qt::LeftButton); }
    void ClickRow(int row)
    {
        QTreeWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    }
    // Types into a field as the user would: its old text selected and replaced.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};
