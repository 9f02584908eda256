#include "ui/properties.h"

#include "favorites/mylistview.h"
#include "monitor/programstate.h"
#include "ui/groupstab.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/presetspage.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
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

PropertiesDialog::PropertiesDialog(MainWindow* mainWindow) : QDialog(nullptr), m_mainWindow(mainWindow)
{
    setObjectName(u"PropertiesDialog"_s);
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

QWidget* PropertiesDialog::BuildFavoritePage()
{
    favoriteEditor = new QWidget(Pages);
    favoriteEditor->setObjectName(u"favoriteEditor"_s);
    favoriteEditor->setAccessibleName(tr("Favorite"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    titleEdit = Field(u"titleEdit"_s, u"Title"_s, favoriteEditor);
    titleEdit->setToolTip(tr("A name for the watched folder"));
    folderEdit = Field(u"folderEdit"_s, u"Folder"_s, favoriteEditor);
    folderEdit->setToolTip(tr("A shared folder (\\\\Server\\Share\\) or an FTP folder (ftp://host/path/)"));
    maskEdit = Field(u"maskEdit"_s, u"Mask"_s, favoriteEditor);
    maskEdit->setToolTip(tr("File name masks separated by \";\"; * for any file"));
    groupChoice = new QComboBox(favoriteEditor);
    groupChoice->setObjectName(u"groupChoice"_s);
    groupChoice->setAccessibleName(u"Group"_s);
    groupChoice->setToolTip(tr("The group that holds the favorite"));
    taskChoice = new QComboBox(favoriteEditor);
    taskChoice->setObjectName(u"taskChoice"_s);
    taskChoice->setAccessibleName(u"Check"_s);
    taskChoice->setToolTip(tr("The task that checks the folder"));
    taskChoice->setMaxVisibleItems(10);

    // Both examples do not fit side by side in the dialog's width: the FTP one goes under the share one.
    auto* folderExamples = new QVBoxLayout;
    folderExamples->setContentsMargins(0, 0, 0, 0);
    folderExamples->setSpacing(0);
    folderExamples->addWidget(Example(u"Example NetBios:\\\\Server\\Public\\"_s, favoriteEditor));
    folderExamples->addWidget(Example(u"Example FTP:  ftp://192.168.0.100/pub/"_s, favoriteEditor));

    struct Row
    {
        QString caption;
        QWidget* field;
        QString example;
        QLayout* examples;
    };
    const Row rows[] = {
        {u"Title"_s, titleEdit, u"Example: Public documents"_s, nullptr},
        {u"Folder"_s, folderEdit, QString(), folderExamples},
        {u"Mask"_s, maskEdit, u"Example: *.doc;*.xls;*.txt (without spaces) Default: * (any types)"_s, nullptr},
        {u"Group"_s, groupChoice, u"Preset - Groups"_s, nullptr},
        {u"Check"_s, taskChoice, u"Preset - Tasks"_s, nullptr},
    };
    int line = 0;
    for (const Row& row : rows) {
        QLabel* caption = Caption(row.caption, favoriteEditor);
        caption->setBuddy(row.field);
        grid->addWidget(caption, line, 0);
        grid->addWidget(row.field, line, 1);
        ++line;
        if (row.examples)
            grid->addLayout(row.examples, line, 1);
        else
            grid->addWidget(Example(row.example, favoriteEditor), line, 1);
        grid->setRowMinimumHeight(line, 20);
        ++line;
    }

    cancelButton = Button(u"cancelButton"_s, u"Cancel"_s, favoriteEditor);
    applyFavoriteButton = Button(u"applyFavoriteButton"_s, u"Apply"_s, favoriteEditor);
    connect(cancelButton, &QPushButton::clicked, this, &PropertiesDialog::cancelClicked);
    connect(applyFavoriteButton, &QPushButton::clicked, this, &PropertiesDialog::applyFavorite);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyFavoriteButton);

    auto* layout = new QVBoxLayout(favoriteEditor);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    for (QLineEdit* edit : {titleEdit, folderEdit, maskEdit})
        connect(edit, &QLineEdit::returnPressed, this, &PropertiesDialog::applyFavorite);
    setTabOrder(titleEdit, folderEdit);
    setTabOrder(folderEdit, maskEdit);
    setTabOrder(maskEdit, groupChoice);
    setTabOrder(groupChoice, taskChoice);
    setTabOrder(taskChoice, cancelButton);
    setTabOrder(cancelButton, applyFavoriteButton);
    folderEdit->setText(kInitialFolder);
    maskEdit->setText(kInitialMask);
    return favoriteEditor;
}

QWidget* PropertiesDialog::BuildGroupPage()
{
    groupEditor = new QWidget(Pages);
    QVBoxLayout* layout = BannerPage(groupEditor, u"groupEditor"_s, u"Group"_s, tr("Favorite group"),
                                     tr("Letters A-Z and a-z only, at most 15"));

    groupNameEdit = Field(u"groupNameEdit"_s, u"Group"_s, groupEditor);
    groupNameEdit->setToolTip(tr("The group's name: 1 to 15 letters A-Z or a-z"));
    // The group name rule; an empty field is allowed while typing.
    groupNameEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z]{0,15}"_s), groupNameEdit));
    groupNameEdit->setMaxLength(15);
    connect(groupNameEdit, &QLineEdit::returnPressed, this, &PropertiesDialog::applyGroupName);
    applyGroupButton = Button(u"applyGroupButton"_s, u"Apply"_s, groupEditor);
    connect(applyGroupButton, &QPushButton::clicked, this, &PropertiesDialog::applyGroupName);
    applyGroupButton->installEventFilter(this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 22, 18, 0);
    QLabel* caption = Caption(u"Group"_s, groupEditor);
    caption->setBuddy(groupNameEdit);
    row->addWidget(caption);
    row->addWidget(groupNameEdit, 1);
    row->addWidget(applyGroupButton);
    layout->addLayout(row);
    QLabel* note =
        Example(tr("Each group is an item of the Favorites bar and a submenu of the tray menu."), groupEditor);
    note->setWordWrap(true);
    note->setContentsMargins(18 + caption->sizeHint().width() + 6, 4, 18, 0);
    layout->addWidget(note);
    layout->addStretch();
    return groupEditor;
}

QWidget* PropertiesDialog::BuildAboutPage()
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

    aboutOkButton = new QPushButton(u"OK"_s, About);
    aboutOkButton->setObjectName(u"aboutOkButton"_s);
    aboutOkButton->setAccessibleName(u"OK"_s);
    aboutOkButton->setDefault(true);
    connect(aboutOkButton, &QPushButton::clicked, this, &PropertiesDialog::closeAbout);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch();
    buttons->addWidget(aboutOkButton);
    layout->addLayout(buttons);
    return About;
}

// Minimizing and restoring the dialog come as spontaneous hide and show events: the dialog stays open then, with
// what the user typed and the main window still disabled.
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Pages->currentWidget() != About)
        return;
    QDialog::keyPressEvent(event);
}

bool PropertiesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The group Apply runs as soon as its button gets the focus from the keyboard (Tab from the name field).
    // A mouse click runs it through the click alone.
    if (watched == applyGroupButton && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(this, &PropertiesDialog::applyGroupName, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void PropertiesDialog::FormShow()
{
    if (!m_mainWindow)
        return;
    MainWindow& main = *m_mainWindow;
    main.setEnabled(false);
    m_group = qMax(main.ShownGroupIndex(), 0);
    const int row = main.SelectedFavoriteRow();
    m_row = qMax(row, 0);
    m_favoriteId = row >= 0 ? main.FavoriteIdAt(row) : 0;

    const ProgramState& state = main.State();
    taskChoice->clear();
    taskChoice->addItems(state.Tasks.Names());
    groupChoice->clear();
    groupChoice->addItems(state.Groups.Names());
    taskChoice->setCurrentIndex(-1);
    groupChoice->setCurrentIndex(-1);

    switch (PropertiesMode) {
    case Mode::AddFavorite:
        Pages->setCurrentWidget(favoriteEditor);
        groupChoice->setCurrentIndex(m_group < groupChoice->count() ? m_group : -1);
        taskChoice->setCurrentIndex(taskChoice->count() > 0 ? 0 : -1);
        titleEdit->setFocus();
        break;
    case Mode::EditFavorite: {
        Pages->setCurrentWidget(favoriteEditor);
        const std::optional<FavoriteGroups::Place> place = state.Groups.FindFavorite(m_favoriteId);
        if (place) {
            const Favorite& favorite = place->view->Item(place->row);
            titleEdit->setText(favorite.Title);
            folderEdit->setText(favorite.Folder());
            maskEdit->setText(favorite.Mask());
            groupChoice->setCurrentIndex(groupChoice->findText(favorite.GroupName(), Qt::MatchFixedString));
            taskChoice->setCurrentIndex(taskChoice->findText(favorite.TaskName(), Qt::MatchExactly));
        }
        titleEdit->setFocus();
        break;
    }
    case Mode::AddGroup:
        Pages->setCurrentWidget(groupEditor);
        groupNameEdit->clear();
        groupNameEdit->setFocus();
        break;
    case Mode::RenameGroup:
        Pages->setCurrentWidget(groupEditor);
        if (const int position = main.Presets->Groups().SelectedGroup(); position >= 0)
            groupNameEdit->setText(state.Groups.Names().value(position));
        groupNameEdit->setFocus();
        groupNameEdit->selectAll();
        break;
    case Mode::AddFoundFolder:
        groupChoice->setCurrentIndex(groupChoice->count() > 0 ? 0 : -1);
        taskChoice->setCurrentIndex(taskChoice->count() > 0 ? 0 : -1);
        titleEdit->setFocus();
        break;
    case Mode::ShowAbout:
        Pages->setCurrentWidget(About);
        aboutOkButton->setFocus();
        break;
    }
}

void PropertiesDialog::FormHide()
{
    groupNameEdit->clear();
    titleEdit->clear();
    folderEdit->setText(kInitialFolder);
    maskEdit->setText(kInitialMask);
    taskChoice->setCurrentIndex(-1);
    groupChoice->setCurrentIndex(-1);
    m_favoriteId = 0;
    setWindowTitle(u"Properties"_s);
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    Q_EMIT Hidden();
}

void PropertiesDialog::cancelClicked()
{
    hide();
}

void PropertiesDialog::closeAbout()
{
    hide();
}

void PropertiesDialog::applyFavorite()
{
    if (!m_mainWindow || !isVisible() || Pages->currentWidget() != favoriteEditor)
        return;
    FavoriteInput input;
    input.Title = titleEdit->text();
    input.Folder = folderEdit->text();
    input.Mask = maskEdit->text();
    input.Group = groupChoice->currentIndex() >= 0 ? groupChoice->currentText() : QString();
    input.Task = taskChoice->currentIndex() >= 0 ? taskChoice->currentText() : QString();

    // Nothing to store yet: the dialog stays open, at the first field still to fill.
    const std::pair<QString, QWidget*> required[] = {
        {input.Title, titleEdit},   {input.Folder, folderEdit}, {input.Mask, maskEdit},
        {input.Group, groupChoice}, {input.Task, taskChoice},
    };
    for (const auto& [text, field] : required) {
        if (text.isEmpty()) {
            field->setFocus();
            return;
        }
    }
    // What a group file cannot hold is refused here, before anything changes.
    const std::pair<QLineEdit*, QString> texts[] = {
        {titleEdit, u"The title"_s}, {folderEdit, u"The folder"_s}, {maskEdit, u"The mask"_s}};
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
        titleEdit->setFocus();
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

void PropertiesDialog::applyGroupName()
{
    if (!m_mainWindow || !isVisible() || Pages->currentWidget() != groupEditor)
        return;
    const bool rename = PropertiesMode == Mode::RenameGroup;
    if (!m_mainWindow->ApplyGroupName(rename, groupNameEdit->text())) {
        groupNameEdit->setFocus();
        return;
    }
    groupNameEdit->clear();
    hide();
}
