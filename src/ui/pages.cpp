#include "ui/pages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

class EmptyHint : public QObject
{
public:
    EmptyHint(QAbstractItemView* view, const QString& text) : QObject(view), m_view(view), m_text(text)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched != m_view->viewport() || !m_view->model() ||
            m_view->model()->rowCount() > 0)
            return false;
        QWidget* viewport = m_view->viewport();
        QPainter p(viewport);
        QColor color = viewport->palette().color(QPalette::PlaceholderText);
        p.setPen(color);
        p.drawText(viewport->rect().adjusted(24, 24, -24, -24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   m_text);
        return true;
    }

private:
    QAbstractItemView* m_view;
    QString m_text;
};

} // namespace

namespace Pages {

QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, const QIcon& icon,
                    const QString& hint)
{
    auto* action = new QAction(icon, caption, parent);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    return action;
}

QToolBar* MakeToolBar(const QString& name, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize({16, 16});
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

void SetEmptyHint(QAbstractItemView* view, const QString& text)
{
    new EmptyHint(view, text);
}

QWidget* MakePage(const QString& name, const QString& caption, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    page->setAccessibleName(caption);
    return page;
}

QVBoxLayout* PageLayout(QWidget* page, QToolBar* toolBar)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (toolBar)
        outer->addWidget(toolBar);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(10, toolBar ? 4 : 10, 10, 8);
    content->setSpacing(8);
    outer->addLayout(content, 1);
    return content;
}

QWidget* PageTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    label->setFont(font);
    return label;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setToolTip(hint);
    return box;
}

QLineEdit* MakeEdit(const QString& name, const QString& caption, const QString& hint, QWidget* parent, bool password)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setToolTip(hint);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void Bind(QCheckBox* box, bool* field, QObject* context)
{
    QObject::connect(box, &QCheckBox::toggled, context, [field](bool on) { *field = on; });
}

void Bind(QLineEdit* edit, QString* field, QObject* context)
{
    QObject::connect(edit, &QLineEdit::textChanged, context, [field](const QString& text) { *field = text; });
}

QComboBox* AddRangeChoice(QToolBar* toolBar, const QString& name, const QString& hint)
{
    auto* label = new QLabel(u"Range"_s, toolBar);
    label->setContentsMargins(4, 0, 4, 0);
    auto* combo = new QComboBox(toolBar);
    combo->setObjectName(name);
    combo->setAccessibleName(u"Range"_s);
    combo->setToolTip(hint);
    combo->setMinimumContentsLength(15);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(combo);
    toolBar->addWidget(label);
    toolBar->addWidget(combo);
    return combo;
}

void OnReturn(QAbstractItemView* view, const std::function<void()>& handler)
{
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), view);
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, view, [view, handler] {
            if (view->currentIndex().isValid())
                handler();
        });
    }
}

} // namespace Pages
