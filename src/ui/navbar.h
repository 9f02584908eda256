#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One group of the navigation bar: a header (a fold button, or a plain title for a group that cannot fold) over
// its items. The group keeps one selected item.
class NavBarGroup : public QWidget
{
    Q_OBJECT
public:
    NavBarGroup(const QString& caption, bool collapsible, QWidget* parent = nullptr);

    QAbstractButton* AddItem(const QString& objectName, const QString& caption, const QIcon& icon,
                             const QString& toolTip = {});
    void ClearItems();
    QList<QAbstractButton*> Items() const { return m_items; }
    QAbstractButton* SelectedItem() const;
    int SelectedIndex() const;
    void Select(int index);

    bool Collapsible() const { return m_collapsible; }
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool expanded);
    QToolButton* Header() const { return m_header; }

Q_SIGNALS:
    void ItemClicked(int index);

private:
    QString m_caption;
    bool m_collapsible;
    bool m_expanded = true;
    QToolButton* m_header = nullptr;
    QWidget* m_body = nullptr;
    QLayout* m_itemLayout = nullptr;
    QButtonGroup* m_buttons = nullptr;
    QList<QAbstractButton*> m_items;
};

// The navigation bar on the left of the main window: groups stacked from the top, scrolling when they do not fit.
class NavBar : public QWidget
{
    Q_OBJECT
public:
    explicit NavBar(QWidget* parent = nullptr);

    NavBarGroup* AddGroup(const QString& objectName, const QString& caption, bool collapsible);
    // Marks the item whose page is shown; every group still keeps its own selection.
    void SetCurrentItem(QAbstractButton* item);

    // As wide as the longest caption needs (group counts included); the window's limits still apply.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_groups;
    QPointer<QAbstractButton> m_current;
    bool m_restyling = false;
};
