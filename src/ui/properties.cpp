#include "ui/properties.h"

#include "favorites/mylistview.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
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
    // Enter belongs to the fields, which run their own Apply.
    button->setAutoDefault(false);
    return button;
}

// A page of the dialog with the banner across its top; the content goes into the returned layout.
QVBoxLayout* BannerPage(QWidget* page, const QString& name, const QString& caption, const QString& title,
                        const QString& subtitle)
{
    page->setObjectName(name);
    page->setAccessibleName(caption);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(new Banner(title, subtitle, page));
    return layout;
}

const QString kInitialFolder = u"\\\\"_s;
const QString kInitialMask = u"*"_s;

} // namespace

TForm2::TForm2(TForm1* mainWindow) : QDialog(nullptr), m_mainWindow(mainWindow)
{
    setObjectName(u"TForm2"_s);
    setWindowTitle(u"Properties"_s);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(428, 286);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(u"PropertiesPages"_s);
    Pages->addWidget(BuildFavoritePage());
    Pages->addWidget(BuildGroupPage());
    Pages->addWidget(BuildAboutPage());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Pages);
}

QWidget* TForm2::BuildFavoritePage()
{
    NewEditTask = new QWidget(Pages);
    NewEditTask->setObjectName(u"NewEditTask"_s);
    NewEditTask->setAccessibleName(tr("Favorite"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    cxTextEdit1 = Field(u"cxTextEdit1"_s, u"Title"_s, NewEditTask);
    cxTextEdit1->setToolTip(tr("A name for the watched folder"));
    cxTextEdit2 = Field(u"cxTextEdit2"_s, u"Folder"_s, NewEditTask);
    cxTextEdit2->setToolTip(tr("A shared folder (\\\\Server\\Share\\) or an FTP folder (ftp://host/path/)"));
    cxTextEdit3 = Field(u"cxTextEdit3"_s, u"Mask"_s, NewEditTask);
    cxTextEdit3->setToolTip(tr("File name masks separated by \";\"; * for any file"));
    ComboBox2 = new QComboBox(NewEditTask);
    ComboBox2->setObjectName(u"ComboBox2"_s);
    ComboBox2->setAccessibleName(u"Group"_s);
    ComboBox2->setToolTip(tr("The group that holds the favorite"));
    ComboBox1 = new QComboBox(NewEditTask);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->setAccessibleName(u"Check"_s);
    ComboBox1->setToolTip(tr("The task that checks the folder"));
    ComboBox1->setMaxVisibleItems(10);

    // Both examples do not fit side by side in the dialog's width: the FTP one goes under the share one.
    auto* folderExamples = new QVBoxLayout;
    folderExamples->setContentsMargins(0, 0, 0, 0);
    folderExamples->setSpacing(0);
    folderExamples->addWidget(Example(u"Example NetBios:\\\\Server\\Public\\"_s, NewEditTask));
    folderExamples->addWidget(Example(u"Example FTP:  ftp://192.168.0.100/pub/"_s, NewEditTask));

    struct Row
    {
        QString caption;
        QWidget* field;
        QString example;
        QLayout* examples;
    };
    const Row rows[] = {
        {u"Title"_s, cxTextEdit1, u"Example: Public documents"_s, nullptr},
        {u"Folder"_s, cxTextEdit2, QString(), folderExamples},
        {u"Mask"_s, cxTextEdit3, u"Example: *.doc;*.xls;*.txt (without spaces) Default: * (any types)"_s, nullptr},
        {u"Group"_s, ComboBox2, u"Preset - Groups"_s, nullptr},
        {u"Check"_s, ComboBox1, u"Preset - Tasks"_s, nullptr},
    };
    int line = 0;
    for (const Row& row : rows) {
        QLabel* caption = Caption(row.caption, NewEditTask);
        caption->setBuddy(row.field);
        grid->addWidget(caption, line, 0);
        grid->addWidget(row.field, line, 1);
        ++line;
        if (row.examples)
            grid->addLayout(row.examples, line, 1);
        else
            grid->addWidget(Example(row.example, NewEditTask), line, 1);
        grid->setRowMinimumHeight(line, 20);
        ++line;
    }

    cxButton1 = Button(u"cxButton1"_s, u"Cancel"_s, NewEditTask);
    cxButton2 = Button(u"cxButton2"_s, u"Apply"_s, NewEditTask);
    connect(cxButton1, &QPushButton::clicked, this, &TForm2::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TForm2::cxButton2Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);

    auto* layout = new QVBoxLayout(NewEditTask);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    for (QLineEdit* edit : {cxTextEdit1, cxTextEdit2, cxTextEdit3})
        connect(edit, &QLineEdit::returnPressed, this, &TForm2::cxButton2Click);
    setTabOrder(cxTextEdit1, cxTextEdit2);
    setTabOrder(cxTextEdit2, cxTextEdit3);
    setTabOrder(cxTextEdit3, ComboBox2);
    setTabOrder(ComboBox2, ComboBox1);
    setTabOrder(ComboBox1, cxButton1);
    setTabOrder(cxButton1, cxButton2);
    cxTextEdit2->setText(kInitialFolder);
    cxTextEdit3->setText(kInitialMask);
    return NewEditTask;
}

QWidget* TForm2::BuildGroupPage()
{
    NewEditGroup = new QWidget(Pages);
    QVBoxLayout* layout = BannerPage(NewEditGroup, u"NewEditGroup"_s, u"Group"_s, tr("Favorite group"),
                                     tr("Letters A-Z and a-z only, at most 15"));

    TextEdit3 = Field(u"TextEdit3"_s, u"Group"_s, NewEditGroup);
    TextEdit3->setToolTip(tr("The group's name: 1 to 15 letters A-Z or a-z"));
    // The group name rule; an empty field is allowed while typing.
    TextEdit3->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z]{0,15}"_s), TextEdit3));
    TextEdit3->setMaxLength(15);
    connect(TextEdit3, &QLineEdit::returnPressed, this, &TForm2::cxButton3Click);
    cxButton3 = Button(u"cxButton3"_s, u"Apply"_s, NewEditGroup);
    connect(cxButton3, &QPushButton::clicked, this, &TForm2::cxButton3Click);
    cxButton3->installEventFilter(this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 22, 18, 0);
    QLabel* caption = Caption(u"Group"_s, NewEditGroup);
    caption->setBuddy(TextEdit3);
    row->addWidget(caption);
    row->addWidget(TextEdit3, 1);
    row->addWidget(cxButton3);
    layout->addLayout(row);
    QLabel* note =
        Example(tr("Each group is an item of the Favorites bar and a submenu of the tray menu."), NewEditGroup);
    note->setWordWrap(true);
    note->setContentsMargins(18 + caption->sizeHint().width() + 6, 4, 18, 0);
    layout->addWidget(note);
    layout->addStretch();
    return NewEditGroup;
}

QWidget* TForm2::BuildAboutPage()
{
    About = new QWidget(Pages);
    QVBoxLayout* layout =
        BannerPage(About, u"About"_s, u"About"_s, u"Ostrilo 2.2"_s, tr("Watches network folders for new files"));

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
    connect(cxButton4, &QPushButton::clicked, this, &TForm2::cxButton4Click);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch();
    buttons->addWidget(cxButton4);
    layout->addLayout(buttons);
    return About;
}

// Minimizing and restoring the dialog come as spontaneous hide and show events: the dialog stays open then, with
// what the user typed and the main window still disabled.
void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm2::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Escape anywhere hides the dialog, whatever has the focus.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Enter is taken by the fields; elsewhere it only presses the About page's OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Pages->currentWidget() != About)
        return;
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // The group Apply runs as soon as its button gets the focus from the keyboard (Tab from the name field).
    // A mouse click runs it through the click alone.
    if (watched == cxButton3 && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(this, &TForm2::cxButton3Click, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::FormShow()
{
    if (!m_mainWindow)
        return;
    TForm1& main = *m_mainWindow;
    main.setEnabled(false);
    m_group = qMax(main.ShownGroupIndex(), 0);
    const int row = main.SelectedFavoriteRow();
    m_row = qMax(row, 0);
    m_favoriteId = row >= 0 ? main.FavoriteIdAt(row) : 0;

    const ProgramState& state = main.State();
    ComboBox1->clear();
    ComboBox1->addItems(state.Tasks.Names());
    ComboBox2->clear();
    ComboBox2->addItems(state.Groups.Names());
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);

    switch (PropertiesMode) {
    case Mode::AddFavorite:
        Pages->setCurrentWidget(NewEditTask);
        ComboBox2->setCurrentIndex(m_group < ComboBox2->count() ? m_group : -1);
        ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
        cxTextEdit1->setFocus();
        break;
    case Mode::EditFavorite: {
        Pages->setCurrentWidget(NewEditTask);
        const std::optional<FavoriteGroups::Place> place = state.Groups.FindFavorite(m_favoriteId);
        if (place) {
            const Favorite& favorite = place->view->Item(place->row);
            cxTextEdit1->setText(favorite.Title);
            cxTextEdit2->setText(favorite.Folder());
            cxTextEdit3->setText(favorite.Mask());
            ComboBox2->setCurrentIndex(ComboBox2->findText(favorite.GroupName(), Qt::MatchFixedString));
            ComboBox1->setCurrentIndex(ComboBox1->findText(favorite.TaskName(), Qt::MatchExactly));
        }
        cxTextEdit1->setFocus();
        break;
    }
    case Mode::AddGroup:
        Pages->setCurrentWidget(NewEditGroup);
        TextEdit3->clear();
        TextEdit3->setFocus();
        break;
    case Mode::RenameGroup:
        Pages->setCurrentWidget(NewEditGroup);
        if (const QListWidgetItem* item = main.ListGroups->currentItem())
            TextEdit3->setText(item->text());
        TextEdit3->setFocus();
        TextEdit3->selectAll();
        break;
    case Mode::AddFoundFolder:
        ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
        ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
        cxTextEdit1->setFocus();
        break;
    case Mode::ShowAbout:
        Pages->setCurrentWidget(About);
        cxButton4->setFocus();
        break;
    }
}

void TForm2::FormHide()
{
    TextEdit3->clear();
    cxTextEdit1->clear();
    cxTextEdit2->setText(kInitialFolder);
    cxTextEdit3->setText(kInitialMask);
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    m_favoriteId = 0;
    setWindowTitle(u"Properties"_s);
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    Q_EMIT Hidden();
}

void TForm2::cxButton1Click()
{
    hide();
}

void TForm2::cxButton4Click()
{
    hide();
}

void TForm2::cxButton2Click()
{
    if (!m_mainWindow || !isVisible() || Pages->currentWidget() != NewEditTask)
        return;
    FavoriteInput input;
    input.Title = cxTextEdit1->text();
    input.Folder = cxTextEdit2->text();
    input.Mask = cxTextEdit3->text();
    input.Group = ComboBox2->currentIndex() >= 0 ? ComboBox2->currentText() : QString();
    input.Task = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();

    // Nothing to store yet: the dialog stays open, at the first field still to fill.
    const std::pair<QString, QWidget*> required[] = {
        {input.Title, cxTextEdit1}, {input.Folder, cxTextEdit2}, {input.Mask, cxTextEdit3},
        {input.Group, ComboBox2},   {input.Task, ComboBox1},
    };
    for (const auto& [text, field] : required) {
        if (text.isEmpty()) {
            field->setFocus();
            return;
        }
    }
    // What a group file cannot hold is refused here, before anything changes.
    const std::pair<QLineEdit*, QString> texts[] = {
        {cxTextEdit1, u"The title"_s}, {cxTextEdit2, u"The folder"_s}, {cxTextEdit3, u"The mask"_s}};
    for (const auto& [field, name] : texts) {
        const QString error = FavoriteTextError(field->text(), name);
        if (!error.isEmpty()) {
            Seams::Information(this, error);
            field->setFocus();
            return;
        }
    }

    // Two favorites with one Title would write into one new-file list.
    const bool editing = PropertiesMode == Mode::EditFavorite;
    const QString taken = m_mainWindow->State().Groups.TitleError(input.Title, editing ? m_favoriteId : 0);
    if (!taken.isEmpty()) {
        Seams::Information(this, taken);
        cxTextEdit1->setFocus();
        return;
    }

    if (editing) {
        if (!m_mainWindow->EditFavorite(m_favoriteId, input))
            return;
    } else {
        m_mainWindow->AddFavorite(input);
    }
    hide();
}

void TForm2::cxButton3Click()
{
    if (!m_mainWindow || !isVisible() || Pages->currentWidget() != NewEditGroup)
        return;
    const bool rename = PropertiesMode == Mode::RenameGroup;
    if (!m_mainWindow->ApplyGroupName(rename, TextEdit3->text())) {
        TextEdit3->setFocus();
        return;
    }
    TextEdit3->clear();
    hide();
}
