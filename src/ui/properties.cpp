#include "ui/properties.h"

#include "ui/icons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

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

TForm2::TForm2(QWidget* mainWindow) : QDialog(nullptr), m_mainWindow(mainWindow)
{
    setObjectName(u"TForm2"_s);
    setWindowTitle(u"Properties"_s);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(428, 286);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(u"PropertiesPages"_s);
    // The favorite editor and the group page come with the favorites commands.
    NewEditTask = new QWidget(Pages);
    NewEditTask->setObjectName(u"NewEditTask"_s);
    NewEditGroup = new QWidget(Pages);
    NewEditGroup->setObjectName(u"NewEditGroup"_s);
    Pages->addWidget(NewEditTask);
    Pages->addWidget(NewEditGroup);
    Pages->addWidget(BuildAboutPage());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Pages);
}

QWidget* TForm2::BuildAboutPage()
{
    About = new QWidget(Pages);
    About->setObjectName(u"About"_s);
    About->setAccessibleName(u"About"_s);
    auto* layout = new QVBoxLayout(About);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(new Banner(u"Ostrilo 2.2"_s, tr("Watches network folders for new files"), About));

    auto* text = new QLabel(About);
    text->setObjectName(u"AboutText"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextFormat(Qt::PlainText);
    text->setText(
        tr("Ostrilo watches shared folders and FTP folders on your network and tells you when new "
           "files appear in them. It also finds the hosts, shared folders and files of a range of "
           "addresses.\n\nVersion %1, built with Qt %2.")
            .arg(QCoreApplication::applicationVersion().isEmpty() ? u"2.2"_s : QCoreApplication::applicationVersion(),
                 QString::fromLatin1(qVersion())));
    text->setContentsMargins(18, 14, 18, 0);
    layout->addWidget(text, 1);

    cxButton4 = new QPushButton(u"OK"_s, About);
    cxButton4->setObjectName(u"cxButton4"_s);
    cxButton4->setAccessibleName(u"OK"_s);
    cxButton4->setDefault(true);
    connect(cxButton4, &QPushButton::clicked, this, &QWidget::hide);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch();
    buttons->addWidget(cxButton4);
    layout->addLayout(buttons);
    return About;
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm2::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

void TForm2::FormShow()
{
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    switch (PropertiesMode) {
    case Mode::ShowAbout:
        Pages->setCurrentWidget(About);
        cxButton4->setFocus();
        break;
    case Mode::AddFavorite:
    case Mode::EditFavorite:
    case Mode::AddFoundFolder:
        Pages->setCurrentWidget(NewEditTask);
        break;
    case Mode::AddGroup:
    case Mode::RenameGroup:
        Pages->setCurrentWidget(NewEditGroup);
        break;
    }
}

void TForm2::FormHide()
{
    setWindowTitle(u"Properties"_s);
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    Q_EMIT Hidden();
}
