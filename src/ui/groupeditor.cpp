/*
 * Edits one group name on the properties dialog, either for a new group or to rename an existing
 * one. StartNew and Clear set m_position to -1, meaning add; StartRename stores the position of
 * the group to rename. applyGroupName then asks the program's FavoriteGroups to add or rename, and
 * emits named when that succeeds. Apply runs from Return in the field, from a button click, or
 * when Tab or Backtab moves the focus onto the button.
 */
#include "ui/groupeditor.h"

#include "monitor/programstate.h"
#include "ui/dialogparts.h"
#include "ui/seams.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace DialogParts;

GroupEditor::GroupEditor(ProgramState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = BannerPage(this, u"groupEditor"_s, u"Group"_s, tr("Favorite group"),
                                     tr("Letters A-Z and a-z only, at most 15"));

    groupNameEdit = Field(u"groupNameEdit"_s, u"Group"_s, this);
    groupNameEdit->setToolTip(tr("The group's name: 1 to 15 letters A-Z or a-z"));
    // The group name rule; an empty field is allowed while typing.
    groupNameEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z]{0,15}"_s), groupNameEdit));
    groupNameEdit->setMaxLength(15);
    connect(groupNameEdit, &QLineEdit::returnPressed, this, &GroupEditor::applyGroupName);
    applyGroupButton = Button(u"applyGroupButton"_s, u"Apply"_s, this);
    connect(applyGroupButton, &QPushButton::clicked, this, &GroupEditor::applyGroupName);
    applyGroupButton->installEventFilter(this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 22, 18, 0);
    QLabel* caption = Caption(u"Group"_s, this);
    caption->setBuddy(groupNameEdit);
    row->addWidget(caption);
    row->addWidget(groupNameEdit, 1);
    row->addWidget(applyGroupButton);
    layout->addLayout(row);
    QLabel* note = Example(tr("Each group is an item of the Favorites bar and a submenu of the tray menu."), this);
    note->setWordWrap(true);
    // The note is indented to sit under the field. Its left margin is the row's margin of 18, plus
    // the caption's width, plus 6.
    note->setContentsMargins(18 + caption->sizeHint().width() + 6, 4, 18, 0);
    layout->addWidget(note);
    layout->addStretch();
}

void GroupEditor::StartNew()
{
    m_position = -1;
    groupNameEdit->clear();
}

void GroupEditor::StartRename(int position)
{
    m_position = position;
    groupNameEdit->setText(m_state.Groups.Names().value(position));
    groupNameEdit->selectAll();
}

void GroupEditor::Clear()
{
    groupNameEdit->clear();
    m_position = -1;
}

void GroupEditor::applyGroupName()
{
    // A hidden page ignores the call, including a queued call from the event filter that arrives
    // after the page is hidden.
    if (!isVisible())
        return;
    FavoriteGroups& groups = m_state.Groups;
    const bool rename = m_position >= 0;
    const QString name = groupNameEdit->text();
    // The old name is read before the rename, so the signal can carry it. It stays empty when a
    // group is added.
    const QString oldName = rename ? groups.Names().value(m_position) : QString();
    QString message;
    // Any message is shown, whether or not the change succeeded. On failure the field takes the
    // focus back for correction.
    const bool done = rename ? groups.RenameGroup(m_position, name, &message) : groups.AddGroup(name, &message);
    if (!message.isEmpty())
        Seams::Information(this, message);
    if (!done) {
        groupNameEdit->setFocus();
        return;
    }
    groupNameEdit->clear();
    // A new group is taken to be the last one, so with 4 groups after the add its position is 3.
    Q_EMIT named(rename ? m_position : groups.Count() - 1, oldName, name);
}

bool GroupEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The group Apply runs as soon as its button gets the focus from the keyboard (Tab from the name field).
    // A mouse click runs it through the click alone.
    if (watched == applyGroupButton && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(this, &GroupEditor::applyGroupName, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
