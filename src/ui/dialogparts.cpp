/*
 * Builds the standard parts of the dialog pages: bold captions, small dimmed example labels, named
 * line edits and buttons, and a page layout topped by a painted banner. Each factory sets the
 * object name and the accessible name from its arguments, so widgets can be looked up by name and
 * are announced by assistive tools. The caller fills the rest of the page into the returned
 * layout.
 */
#include "ui/dialogparts.h"

#include "ui/icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The banner across the top of the dialog's pages: the program's icon and name on a blue band.
class Banner : public QWidget
{
public:
    Banner(const QString& title, const QString& subtitle, QWidget* parent)
        : QWidget(parent), m_title(title), m_subtitle(subtitle)
    {
        setFixedHeight(78);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Paints a diagonal blue gradient, a 56 px icon at the left, then the title at 1.6 times
        // the widget's font size with the subtitle below it at normal size. Both texts are
        // confined to the width right of the icon.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient band(0, 0, width(), height());
        band.setColorAt(0, QColor(0x1c, 0x5f, 0xa8));
        band.setColorAt(1, QColor(0x3d, 0x9b, 0xe0));
        p.fillRect(rect(), band);
        ProgramIcon().paint(&p, QRect(16, 11, 56, 56));
        QFont font = this->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.6);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(86, 12, width() - 96, 32), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        font.setBold(false);
        font.setPointSizeF(this->font().pointSizeF());
        p.setFont(font);
        p.setPen(QColor(0xe4, 0xf0, 0xfb));
        p.drawText(QRect(86, 44, width() - 96, 22), Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
    }

private:
    QString m_title;
    QString m_subtitle;
};

} // namespace

namespace DialogParts {

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* Example(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so that sample input is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLineEdit* Field(const QString& name, const QString& caption, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    return edit;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    // Not auto-default, so focusing this button does not make it the default that Enter presses.
    button->setAutoDefault(false);
    return button;
}

QVBoxLayout* BannerPage(QWidget* page, const QString& name, const QString& caption, const QString& title,
                        const QString& subtitle)
{
    page->setObjectName(name);
    page->setAccessibleName(caption);
    auto* layout = new QVBoxLayout(page);
    // No side or top margins, so the banner spans the page edge to edge; only 12 px stay below.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(new Banner(title, subtitle, page));
    return layout;
}

} // namespace DialogParts
