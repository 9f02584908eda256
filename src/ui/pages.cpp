/*
 * Builders and behaviours shared by the pages. The factories give actions, check boxes, edits,
 * titles and toolbars their object names, accessible names and tooltips, and PageLayout applies
 * the common margins. Bind ties a control to a field of the live settings so every edit lands
 * there at once. EmptyHint paints a grey line over an empty item view, and OnReturn makes Return
 * and Enter run a view's handler. The page toolbar moves captions under the icons when it becomes
 * too narrow, and ExportToFile writes CSV or JSON.
 */
#include "ui/pages.h"

#include "app/textlist.h"
#include "ui/seams.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QActionEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An event filter whose QObject parent is the view, so it is deleted together with the view; it
// watches only the viewport.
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
        // Normal painting goes ahead unless this is a paint of the viewport and the model exists
        // with no top-level rows. After the last row is removed, the next paint shows the hint.
        if (event->type() != QEvent::Paint || watched != m_view->viewport() || !m_view->model() ||
            m_view->model()->rowCount() > 0)
            return false;
        QWidget* viewport = m_view->viewport();
        QPainter p(viewport);
        QColor color = viewport->palette().color(QPalette::PlaceholderText);
        p.setPen(color);
        // Inset 24 pixels on every side, centred at the top and wrapped at word boundaries.
        p.drawText(viewport->rect().adjusted(24, 24, -24, -24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   m_text);
        // Returning true swallows the paint event, so the view draws nothing of its own while it
        // is empty.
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
    // Without a hint the caption doubles as the tooltip, while the status tip stays empty.
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    return action;
}

namespace {

// A page's toolbar keeps the captions beside the icons while they fit and puts them under the icons when the window
// is too narrow, so that no command hides behind the extension arrow. Its width with captions beside is known only
// while they are beside, so it is taken then and kept.
class PageToolBar : public QToolBar
{
public:
    using QToolBar::QToolBar;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QToolBar::resizeEvent(event);
        Fit();
    }

    void actionEvent(QActionEvent* event) override
    {
        QToolBar::actionEvent(event);
        // ActionChanged is skipped. Adding or removing an action changes the width needed, so a
        // fit is queued to run after the toolbar has handled the change.
        if (event->type() != QEvent::ActionChanged)
            QMetaObject::invokeMethod(this, &PageToolBar::Fit, Qt::QueuedConnection);
    }

    void changeEvent(QEvent* event) override
    {
        QToolBar::changeEvent(event);
        // Redraws the arrow so it follows the new text colour.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            DrawExtensionArrow();
    }

    void showEvent(QShowEvent* event) override
    {
        QToolBar::showEvent(event);
        DrawExtensionArrow();
        Fit();
    }

private:
    void Fit()
    {
        // Under-icon style gives a narrower size hint, so m_besideWidth keeps the last width
        // measured with captions beside. With 600 measured, a width of 550 switches captions
        // under, and a width of 600 or more switches them back.
        if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            m_besideWidth = sizeHint().width();
        const Qt::ToolButtonStyle wanted =
            width() >= m_besideWidth ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon;
        if (wanted == toolButtonStyle())
            return;
        // The bar hands its style to every button; those a page made icon-only stay so.
        QList<QToolButton*> iconOnly;
        // Icon-only buttons are collected before setToolButtonStyle overwrites every button's
        // style.
        for (QAction* action : actions()) {
            auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
            if (button && button->toolButtonStyle() == Qt::ToolButtonIconOnly)
                iconOnly.append(button);
        }
        setToolButtonStyle(wanted);
        for (QToolButton* button : iconOnly)
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    // The style's arrow is a picture drawn for light backgrounds; this one takes the palette's text colour.
    void DrawExtensionArrow()
    {
        // Looks up Qt's extension button by its internal object name; without that button there is
        // nothing to redraw.
        auto* extension = findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
        if (!extension)
            return;
        const qreal ratio = devicePixelRatioF();
        // A 16×16 logical pixmap scaled by the device pixel ratio; a ratio of 2 gives 32×32
        // pixels.
        QPixmap arrow(QSize(16, 16) * ratio);
        arrow.setDevicePixelRatio(ratio);
        arrow.fill(Qt::transparent);
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Draws two chevrons at x = 4 and x = 9, each from (x,4) to (x+4,8) to (x,12).
        for (const qreal x : {4.0, 9.0})
            p.drawPolyline(QPolygonF({{x, 4.0}, {x + 4.0, 8.0}, {x, 12.0}}));
        p.end();
        extension->setIcon(QIcon(arrow));
    }

    // Starts at 0, so any width counts as fitting until the first measurement.
    int m_besideWidth = 0;
};

} // namespace

QToolBar* MakeToolBar(const QString& name, QWidget* parent)
{
    auto* bar = new PageToolBar(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize({16, 16});
    // Starts with captions beside, so the first Fit can measure the width they need.
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

void SetEmptyHint(QAbstractItemView* view, const QString& text)
{
    // The hint belongs to the view through its QObject parent, so nothing is returned.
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
    // The top margin is 4 under a toolbar and 10 without one.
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
    // Scales the label's own point size by 1.25, so 9 pt becomes 11.25 pt.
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
    // toggled is emitted by setChecked as well as by clicks. The raw field pointer is written for
    // as long as context lives, since the connection ends only then.
    QObject::connect(box, &QCheckBox::toggled, context, [field](bool on) { *field = on; });
}

void Bind(QLineEdit* edit, QString* field, QObject* context)
{
    // textChanged is emitted for setText too, unlike textEdited, so any programmatic change also
    // reaches the field.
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
    // Sized for at least 15 characters, so the combo keeps its width whatever entry is selected.
    combo->setMinimumContentsLength(15);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(combo);
    toolBar->addWidget(label);
    toolBar->addWidget(combo);
    return combo;
}

void OnReturn(QAbstractItemView* view, const std::function<void()>& handler)
{
    // Covers both the main Return key and the keypad Enter key.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), view);
        // WidgetShortcut fires only while the view itself has the focus.
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, view, [view, handler] {
            // Does nothing without a current index, as a double-click on empty space would.
            if (view->currentIndex().isValid())
                handler();
        });
    }
}

void ExportToFile(QWidget* parent, const QString& suggestedName, const std::function<QString()>& csv,
                  const std::function<QString()>& json)
{
    const QString path =
        Seams::GetSaveFileName(parent, QObject::tr("Export (.csv or .json)"), QDir::home().filePath(suggestedName));
    // A cancelled dialog gives an empty path, so nothing is written.
    if (path.isEmpty())
        return;
    // Only the chosen generator is called, and the ending is matched case-insensitively:
    // "list.JSON" gives JSON, while "list.txt" gives CSV.
    const QString text = path.endsWith(u".json"_s, Qt::CaseInsensitive) ? json() : csv();
    QString error;
    // Writes the text as UTF-8; on failure the error is shown over parent.
    if (!WriteFileAtomic(path, text.toUtf8(), &error))
        Seams::Critical(parent, error);
}

} // namespace Pages
