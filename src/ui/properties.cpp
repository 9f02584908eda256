/*
 * A single stay-on-top dialog that stacks a favorite editor, a group editor and an About page and
 * shows one of them at a time. Each entry point calls Open, which only raises the dialog while it
 * is visible. Otherwise it prepares the chosen editor and calls Present. A real show disables the
 * owner and focuses the chosen field. A real hide clears both editors, restores the title,
 * re-enables the owner and emits Hidden. Every way the editors finish hides the dialog, so all the
 * cleanup runs on that hide.
 */
#include "ui/properties.h"

#include "ui/dialogparts.h"
#include "ui/favoriteeditor.h"
#include "ui/groupeditor.h"
#include "ui/icons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Created without a parent, so it is a window of its own; the owner is only disabled and
// re-enabled around it.
PropertiesDialog::PropertiesDialog(ProgramState* state, QWidget* owner) : QDialog(nullptr), m_owner(owner)
{
    setObjectName(u"PropertiesDialog"_s);
    setWindowTitle(u"Properties"_s);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"PropertiesPages"_s);
    m_favorite = new FavoriteEditor(*state, m_pages);
    m_group = new GroupEditor(*state, m_pages);
    m_pages->addWidget(m_favorite);
    m_pages->addWidget(m_group);
    m_pages->addWidget(BuildAboutPage());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // Its designed size, larger where the desktop's font needs more.
    setFixedSize(minimumSizeHint().expandedTo(QSize(428, 286)));

    connect(m_favorite, &FavoriteEditor::cancelled, this, &QWidget::hide);
    connect(m_favorite, &FavoriteEditor::stored, this, &PropertiesDialog::favoriteStored);
    connect(m_favorite, &FavoriteEditor::finished, this, &QWidget::hide);
    // The rename is emitted before the dialog hides, while the group editor still holds it.
    connect(m_group, &GroupEditor::named, this, [this](int position, const QString& oldName, const QString& newName) {
        Q_EMIT groupNamed(position, oldName, newName);
        hide();
    });
}

QWidget* PropertiesDialog::BuildAboutPage()
{
    m_about = new QWidget(m_pages);
    QVBoxLayout* layout = DialogParts::BannerPage(m_about, u"About"_s, u"About"_s, u"Ostrilo 2.2"_s,
                                                  tr("Watches network folders for new files"));

    auto* text = new QLabel(m_about);
    text->setObjectName(u"AboutText"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so the translated text is never read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setText(
        tr("Ostrilo watches shared folders and FTP folders on your network and tells you when new "
           "files appear in them. It also finds the hosts, shared folders and files of a range of "
           "addresses.\n\nVersion %1, built with Qt %2.")
            .arg(QCoreApplication::applicationVersion().isEmpty() ? u"2.2"_s : QCoreApplication::applicationVersion(),
                 QString::fromLatin1(qVersion())));
    text->setContentsMargins(18, 14, 18, 0);
    layout->addWidget(text, 1);

    m_aboutOk = new QPushButton(u"OK"_s, m_about);
    m_aboutOk->setObjectName(u"aboutOkButton"_s);
    m_aboutOk->setAccessibleName(u"OK"_s);
    m_aboutOk->setDefault(true);
    connect(m_aboutOk, &QPushButton::clicked, this, &QWidget::hide);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch();
    buttons->addWidget(m_aboutOk);
    layout->addLayout(buttons);
    return m_about;
}

QWidget* PropertiesDialog::ShownPage() const
{
    return m_pages->currentWidget();
}

bool PropertiesDialog::Open(Mode mode, QWidget* page, QWidget* focus)
{
    // A second request while the dialog is shown only brings it forward. The caller then skips its
    // Start call, so the open editor keeps what the user typed.
    if (isVisible()) {
        raise();
        activateWindow();
        return false;
    }
    m_mode = mode;
    m_pages->setCurrentWidget(page);
    m_focus = focus;
    return true;
}

void PropertiesDialog::Present()
{
    show();
    raise();
    activateWindow();
}

void PropertiesDialog::NewFavorite(int groupPosition)
{
    if (!Open(Mode::AddFavorite, m_favorite, m_favorite->titleEdit))
        return;
    // A negative group position is clamped to 0.
    m_favorite->StartNew(qMax(groupPosition, 0));
    Present();
}

void PropertiesDialog::NewFavorite(const QString& title, const QString& folder)
{
    if (!Open(Mode::AddFoundFolder, m_favorite, m_favorite->titleEdit))
        return;
    m_favorite->StartProposed(title, folder);
    Present();
}

void PropertiesDialog::EditFavorite(quint64 id)
{
    if (!Open(Mode::EditFavorite, m_favorite, m_favorite->titleEdit))
        return;
    m_favorite->StartEdit(id);
    Present();
}

void PropertiesDialog::NewGroup()
{
    if (!Open(Mode::AddGroup, m_group, m_group->groupNameEdit))
        return;
    m_group->StartNew();
    Present();
}

void PropertiesDialog::RenameGroup(int position)
{
    if (!Open(Mode::RenameGroup, m_group, m_group->groupNameEdit))
        return;
    m_group->StartRename(position);
    Present();
}

void PropertiesDialog::ShowAbout()
{
    if (!Open(Mode::ShowAbout, m_about, m_aboutOk))
        return;
    // The title is restored to "Properties" by FormHide.
    setWindowTitle(u"About"_s);
    Present();
}

// Minimizing and restoring the dialog come as spontaneous hide and show events: the dialog stays open then, with
// what the user typed and the owner still disabled.
void PropertiesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void PropertiesDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void PropertiesDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape anywhere hides the dialog, whatever has the focus.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Enter is taken by the fields; elsewhere it only presses the About page's OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_pages->currentWidget() != m_about)
        return;
    QDialog::keyPressEvent(event);
}

void PropertiesDialog::FormShow()
{
    if (m_owner)
        m_owner->setEnabled(false);
    if (m_focus)
        m_focus->setFocus();
}

void PropertiesDialog::FormHide()
{
    // Clearing on every real hide means the next Open starts with empty editors.
    m_group->Clear();
    m_favorite->Clear();
    setWindowTitle(u"Properties"_s);
    if (m_owner) {
        m_owner->setEnabled(true);
        m_owner->raise();
        m_owner->activateWindow();
    }
    Q_EMIT Hidden();
}
