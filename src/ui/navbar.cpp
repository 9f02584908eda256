/*
 * Builds the left navigation bar. NavBar stacks NavBarGroup widgets in a scrolling column above a
 * trailing stretch. Each group holds a header over a column of flat, checkable push buttons tied
 * into one exclusive QButtonGroup, so each group keeps its own selection. Separately, NavBar marks
 * one item across all groups as current through a dynamic "current" property that its style sheet
 * matches, which needs a repolish on every change. The style sheet is set again when the
 * application palette changes, and an event filter on the scroll content lets the bar's width hint
 * follow caption changes.
 */
#include "ui/navbar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The style sheet matches dynamic properties only when the widget is polished, so after "current"
// changes the style is taken off and put back and a repaint is queued; without this the highlight
// would not move.
void Repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace

NavBarGroup::NavBarGroup(const QString& caption, bool collapsible, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_collapsible(collapsible)
{
    // The bottom margin of 6 separates this group from the next; the items sit in their own body
    // widget so that folding hides all of them with one setVisible.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(2);

    QFont bold = font();
    bold.setBold(true);
    // A foldable group gets a checkable tool button whose checked state is the expanded state; it
    // starts checked with a down arrow, matching m_expanded's initial true.
    if (collapsible) {
        m_header = new QToolButton(this);
        m_header->setObjectName(u"NavBarHeader"_s);
        m_header->setProperty("navHeader", true);
        m_header->setText(caption);
        m_header->setAccessibleName(caption);
        m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_header->setAutoRaise(true);
        m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_header->setFont(bold);
        m_header->setCheckable(true);
        m_header->setChecked(true);
        m_header->setArrowType(Qt::DownArrow);
        m_header->setToolTip(tr("Show or hide the items of \"%1\"").arg(caption));
        // The toggle drives SetExpanded, which sets the button's checked state itself under a
        // signal blocker, so the two never call each other in a loop.
        connect(m_header, &QToolButton::toggled, this, &NavBarGroup::SetExpanded);
        layout->addWidget(m_header);
    } else {
        // A group that cannot fold shows a plain label instead and m_header stays null, which is
        // why SetExpanded checks m_collapsible before touching the header.
        auto* title = new QLabel(caption, this);
        title->setObjectName(u"NavBarTitle"_s);
        title->setProperty("navHeader", true);
        title->setFont(bold);
        layout->addWidget(title);
    }

    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(6, 0, 6, 0);
    column->setSpacing(1);
    m_itemLayout = column;
    layout->addWidget(m_body);

    // Exclusive: checking one item unchecks the others of this group only, since every group has
    // its own button group.
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
}

QAbstractButton* NavBarGroup::AddItem(const QString& objectName, const QString& caption, const QIcon& icon,
                                      const QString& toolTip)
{
    // Made a child of the body so that folding hides it; the "navItem" property selects the item
    // rules of NavBar's style sheet.
    auto* item = new QPushButton(m_body);
    item->setFlat(true);
    item->setIconSize({16, 16});
    m_itemLayout->addWidget(item);
    item->setObjectName(objectName);
    item->setProperty("navItem", true);
    item->setText(caption);
    item->setIcon(icon);
    item->setAccessibleName(caption);
    // An empty tool tip falls back to the caption.
    item->setToolTip(toolTip.isEmpty() ? caption : toolTip);
    item->setCheckable(true);
    item->setCursor(Qt::PointingHandCursor);
    // The id is the position at the time of adding, e.g. the third item gets 2; ClearItems empties
    // the list, so the ids start again at 0.
    const int index = int(m_items.size());
    m_buttons->addButton(item, index);
    m_items.append(item);
    // The index is looked up in m_items at click time rather than captured, so the signal carries
    // the item's current position.
    connect(item, &QAbstractButton::clicked, this, [this, item] { Q_EMIT ItemClicked(int(m_items.indexOf(item))); });
    // Bold through the font rather than the style sheet, so the item's size follows it and no caption is cut.
    connect(item, &QAbstractButton::toggled, item, [item](bool checked) {
        QFont font = item->font();
        font.setBold(checked);
        item->setFont(font);
    });
    return item;
}

void NavBarGroup::ClearItems()
{
    // Each item leaves the button group before it is deleted, so the group holds no pointer to a
    // deleted button; deletion is immediate, not deferred.
    for (QAbstractButton* item : std::as_const(m_items)) {
        m_buttons->removeButton(item);
        delete item;
    }
    m_items.clear();
}

QAbstractButton* NavBarGroup::SelectedItem() const
{
    // Null when no item of this group is checked, for instance right after ClearItems.
    return m_buttons->checkedButton();
}

int NavBarGroup::SelectedIndex() const
{
    // indexOf of a null button gives -1, so no selection reads as -1.
    return int(m_items.indexOf(m_buttons->checkedButton()));
}

void NavBarGroup::Select(int index)
{
    // Indexes out of range, -1 included, are ignored and leave the selection as it was.
    if (index >= 0 && index < m_items.size())
        m_items.at(index)->setChecked(true);
}

void NavBarGroup::SetExpanded(bool expanded)
{
    // A group that cannot fold is always expanded whatever is asked, so restoring a stored false
    // cannot hide it.
    if (!m_collapsible)
        expanded = true;
    m_expanded = expanded;
    m_body->setVisible(expanded);
    if (m_collapsible) {
        // Blocked so that setting the check state does not emit toggled and call this method
        // again.
        const QSignalBlocker block(m_header);
        m_header->setChecked(expanded);
        m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    }
}

namespace {

// The desktop's colours by role, so a dark theme stays readable.
const QString kStyle = uR"(
        #NavBarContent { background: palette(base); }
        QLabel[navHeader="true"] {
            border: none; border-bottom: 1px solid palette(mid); padding: 5px 4px 5px 8px; margin-bottom: 2px;
            color: palette(text);
        }
        QToolButton[navHeader="true"] {
            border: none; border-bottom: 1px solid palette(mid); border-radius: 0;
            padding: 5px 4px 4px 4px; margin-bottom: 2px; text-align: left;
            color: palette(text);
        }
        QPushButton[navItem="true"] {
            border: none; border-radius: 4px; padding: 4px 8px; text-align: left;
            color: palette(text);
        }
        QPushButton[navItem="true"]:hover { background: palette(midlight); }
        QPushButton[navItem="true"]:checked { background: palette(alternate-base); }
        QPushButton[navItem="true"][current="true"] {
            background: palette(highlight); color: palette(highlighted-text);
        }
        QPushButton[navItem="true"]:focus { border: 1px dotted palette(highlight); }
    )"_s;

} // namespace

NavBar::NavBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"navBar"_s);
    setAccessibleName(tr("Navigation"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // No horizontal scrolling: the bar widens through sizeHint instead, and widgetResizable lets
    // the content take the viewport's width.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(u"NavBarContent"_s);
    m_groups = new QVBoxLayout(m_content);
    m_groups->setContentsMargins(4, 6, 4, 6);
    m_groups->setSpacing(2);
    // The stretch stays last so the groups pack at the top; AddGroup inserts above it.
    m_groups->addStretch();
    m_scroll->setWidget(m_content);
    // Watched for LayoutRequest; see eventFilter.
    m_content->installEventFilter(this);
    outer->addWidget(m_scroll);

    setAutoFillBackground(true);
    setStyleSheet(kStyle);
}

// A style sheet takes the palette's colours when it is set: a theme changed while the program runs needs it again.
bool NavBar::event(QEvent* event)
{
    // The flag keeps a palette event that arrives during the reset from restyling again; clearing
    // the sheet first makes the same text be applied anew with the new palette.
    if (event->type() == QEvent::ApplicationPaletteChange && !m_restyling) {
        m_restyling = true;
        setStyleSheet({});
        setStyleSheet(kStyle);
        m_restyling = false;
    }
    return QWidget::event(event);
}

QSize NavBar::sizeHint() const
{
    // The content's preferred width plus a vertical scroll bar's width, so a scroll bar that
    // appears does not cut captions; the height is left to QWidget.
    const int width = m_content->sizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width();
    return {width, QWidget::sizeHint().height()};
}

// The scroll area does not pass its content's new size on; a longer caption must still widen the bar.
bool NavBar::eventFilter(QObject* watched, QEvent* event)
{
    // updateGeometry makes the enclosing layout ask for sizeHint again.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

NavBarGroup* NavBar::AddGroup(const QString& objectName, const QString& caption, bool collapsible)
{
    auto* group = new NavBarGroup(caption, collapsible, this);
    group->setObjectName(objectName);
    group->setAccessibleName(caption);
    // count() - 1 is the stretch's position, so a new group goes below the earlier ones and above
    // the stretch.
    m_groups->insertWidget(m_groups->count() - 1, group);
    return group;
}

void NavBar::SetCurrentItem(QAbstractButton* item)
{
    // The same item again is a no-op; m_current is a QPointer, so a deleted item reads as null and
    // is skipped rather than touched.
    if (m_current == item)
        return;
    if (m_current) {
        m_current->setProperty("current", false);
        Repolish(m_current);
    }
    m_current = item;
    if (m_current) {
        m_current->setProperty("current", true);
        Repolish(m_current);
    }
}
