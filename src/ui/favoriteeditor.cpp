/*
 * Builds the favorite editor as a grid of five captioned fields, each followed by a grey example
 * line, and fills it for a new, proposed or existing favorite. StartNew, StartProposed and
 * StartEdit each refill the group and task boxes from the program state before choosing entries,
 * so the lists match the current groups and tasks. applyFavorite checks the values in a fixed
 * order: every field filled, then storable text, then a free title. Only after all three checks
 * does it call Store, which edits by id or appends to the chosen group's view and saves it.
 * m_editing and m_favoriteId, reset by Clear, decide which of the two paths Store takes.
 */
#include "ui/favoriteeditor.h"

#include "app/texts.h"
#include "favorites/mylistview.h"
#include "monitor/programstate.h"
#include "ui/dialogparts.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace DialogParts;

namespace {

// The folder field starts with the two backslashes that open a share path, and the mask with *,
// which the mask tooltip gives as any file.
const QString kInitialFolder = u"\\\\"_s;
const QString kInitialMask = u"*"_s;

} // namespace

// The widgets are created before the rows table below, which takes their pointers; Clear at the
// end puts the initial folder and mask into the fields.
FavoriteEditor::FavoriteEditor(ProgramState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"favoriteEditor"_s);
    setAccessibleName(tr("Favorite"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    // Column 1 holds the fields and their examples and takes all extra width, while column 0 keeps
    // the captions at their natural width.
    grid->setColumnStretch(1, 1);

    titleEdit = Field(u"titleEdit"_s, u"Title"_s, this);
    titleEdit->setToolTip(tr("A name for the watched folder"));
    folderEdit = Field(u"folderEdit"_s, u"Folder"_s, this);
    folderEdit->setToolTip(tr("A shared folder (\\\\Server\\Share\\) or an FTP folder (ftp://host/path/)"));
    maskEdit = Field(u"maskEdit"_s, u"Mask"_s, this);
    maskEdit->setToolTip(tr("File name masks separated by \";\"; * for any file"));
    groupChoice = new QComboBox(this);
    groupChoice->setObjectName(u"groupChoice"_s);
    groupChoice->setAccessibleName(u"Group"_s);
    groupChoice->setToolTip(tr("The group that holds the favorite"));
    taskChoice = new QComboBox(this);
    taskChoice->setObjectName(u"taskChoice"_s);
    taskChoice->setAccessibleName(u"Check"_s);
    taskChoice->setToolTip(tr("The task that checks the folder"));
    taskChoice->setMaxVisibleItems(10);

    // Both examples do not fit side by side in the dialog's width: the FTP one goes under the share one.
    auto* folderExamples = new QVBoxLayout;
    folderExamples->setContentsMargins(0, 0, 0, 0);
    folderExamples->setSpacing(0);
    folderExamples->addWidget(Example(u"Example NetBios:\\\\Server\\Public\\"_s, this));
    folderExamples->addWidget(Example(u"Example FTP:  ftp://192.168.0.100/pub/"_s, this));

    // Each row is a caption, a field, and either one example text or a ready layout of examples; a
    // non-null examples layout is used instead of the text.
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
        QLabel* caption = Caption(row.caption, this);
        // The buddy ties the caption to its field, so focus and accessibility go from the caption
        // to the field.
        caption->setBuddy(row.field);
        grid->addWidget(caption, line, 0);
        grid->addWidget(row.field, line, 1);
        ++line;
        if (row.examples)
            grid->addLayout(row.examples, line, 1);
        else
            grid->addWidget(Example(row.example, this), line, 1);
        grid->setRowMinimumHeight(line, 20);
        ++line;
    }

    cancelButton = Button(u"cancelButton"_s, u"Cancel"_s, this);
    applyFavoriteButton = Button(u"applyFavoriteButton"_s, u"Apply"_s, this);
    connect(cancelButton, &QPushButton::clicked, this, &FavoriteEditor::cancelled);
    connect(applyFavoriteButton, &QPushButton::clicked, this, &FavoriteEditor::applyFavorite);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyFavoriteButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // Enter in any of the three text fields applies, as the Apply button does; the two combo boxes
    // are not connected to Apply.
    for (QLineEdit* edit : {titleEdit, folderEdit, maskEdit})
        connect(edit, &QLineEdit::returnPressed, this, &FavoriteEditor::applyFavorite);
    // The tab order follows the form from top to bottom and ends on Apply.
    setTabOrder(titleEdit, folderEdit);
    setTabOrder(folderEdit, maskEdit);
    setTabOrder(maskEdit, groupChoice);
    setTabOrder(groupChoice, taskChoice);
    setTabOrder(taskChoice, cancelButton);
    setTabOrder(cancelButton, applyFavoriteButton);
    Clear();
}

// Both lists are rebuilt from the current task and group names and left with no choice, so each
// caller picks the entries afterwards; clearing first drops names that no longer exist.
void FavoriteEditor::OfferChoices()
{
    taskChoice->clear();
    taskChoice->addItems(m_state.Tasks.Names());
    groupChoice->clear();
    groupChoice->addItems(m_state.Groups.Names());
    taskChoice->setCurrentIndex(-1);
    groupChoice->setCurrentIndex(-1);
}

void FavoriteEditor::StartNew(int groupPosition)
{
    OfferChoices();
    m_editing = false;
    m_favoriteId = 0;
    // A position past the last group, e.g. 3 with three groups (0 to 2), leaves the group
    // unchosen, so Apply stops at the group box until one is picked; the text fields keep whatever
    // they held.
    groupChoice->setCurrentIndex(groupPosition < groupChoice->count() ? groupPosition : -1);
    taskChoice->setCurrentIndex(taskChoice->count() > 0 ? 0 : -1);
}

void FavoriteEditor::StartProposed(const QString& title, const QString& folder)
{
    // Position 0 picks the first group when there is one.
    StartNew(0);
    titleEdit->setText(title);
    folderEdit->setText(folder);
}

void FavoriteEditor::StartEdit(quint64 id)
{
    OfferChoices();
    m_editing = true;
    m_favoriteId = id;
    // The favorite is found by id, not by a list row. With no match, the mode stays editing with
    // this id, the text fields keep their previous text and both choices stay unset, so Apply
    // stops at the group box.
    const std::optional<FavoriteGroups::Place> place = m_state.Groups.FindFavorite(id);
    if (!place)
        return;
    const Favorite& favorite = place->view->Item(place->row);
    titleEdit->setText(favorite.Title);
    folderEdit->setText(favorite.Folder());
    maskEdit->setText(favorite.Mask());
    // The group name is matched case-insensitively (MatchFixedString) and the task name exactly; a
    // name not in the list gives -1, leaving that box unchosen.
    groupChoice->setCurrentIndex(groupChoice->findText(favorite.GroupName(), Qt::MatchFixedString));
    taskChoice->setCurrentIndex(taskChoice->findText(favorite.TaskName(), Qt::MatchExactly));
}

void FavoriteEditor::Clear()
{
    titleEdit->clear();
    folderEdit->setText(kInitialFolder);
    maskEdit->setText(kInitialMask);
    taskChoice->setCurrentIndex(-1);
    groupChoice->setCurrentIndex(-1);
    m_editing = false;
    m_favoriteId = 0;
}

void FavoriteEditor::applyFavorite()
{
    // A call while the editor is not shown stores nothing.
    if (!isVisible())
        return;
    const QString title = titleEdit->text();
    const QString folder = folderEdit->text();
    const QString mask = maskEdit->text();
    // An unchosen combo box yields an empty string rather than the text it shows, so the check
    // below catches it.
    const QString group = groupChoice->currentIndex() >= 0 ? groupChoice->currentText() : QString();
    const QString task = taskChoice->currentIndex() >= 0 ? taskChoice->currentText() : QString();

    // Nothing to store yet: the editor stays open, at the first field still to fill.
    const std::pair<QString, QWidget*> required[] = {
        {title, titleEdit}, {folder, folderEdit}, {mask, maskEdit}, {group, groupChoice}, {task, taskChoice},
    };
    // The first empty value in form order gets the focus; e.g. a filled title with an empty folder
    // focuses the folder, whatever the later fields hold.
    for (const auto& [text, field] : required) {
        if (text.isEmpty()) {
            field->setFocus();
            return;
        }
    }
    // What a group file cannot hold is refused here, before anything changes.
    const std::pair<QLineEdit*, QString> texts[] = {
        {titleEdit, u"The title"_s}, {folderEdit, u"The folder"_s}, {maskEdit, u"The mask"_s}};
    // Each field's current text is checked under its display name, e.g. "The mask"; the first
    // non-empty error is shown and the check stops at that field.
    for (const auto& [field, name] : texts) {
        const QString error = FavoriteTextError(field->text(), name);
        if (!error.isEmpty()) {
            Seams::Information(this, error);
            field->setFocus();
            return;
        }
    }
    // Two favorites with one Title would write into one new-file list.
    const QString taken = m_state.Groups.TitleError(title, m_editing ? m_favoriteId : 0);
    if (!taken.isEmpty()) {
        Seams::Information(this, taken);
        titleEdit->setFocus();
        return;
    }
    // finished is emitted only when Store returns true; a failed edit keeps the editor open.
    if (Store(title, folder, mask, group, task))
        Q_EMIT finished();
}

bool FavoriteEditor::Store(const QString& title, const QString& folder, const QString& mask, const QString& group,
                           const QString& task)
{
    QString error;
    if (m_editing) {
        if (!m_state.Groups.EditFavorite(m_favoriteId, {title, folder, mask, group, task}, &error)) {
            if (!error.isEmpty())
                Seams::Critical(this, error);
            return false;
        }
        // The favorite is looked up again after the edit because the new group may hold it now;
        // the name of the view that holds it is reported, with the chosen group name as the
        // fallback.
        const std::optional<FavoriteGroups::Place> place = m_state.Groups.FindFavorite(m_favoriteId);
        Q_EMIT stored(place ? place->view->Name() : group);
        return true;
    }
    // When no view carries the chosen group's name, nothing is appended, yet true is returned and
    // the editor finishes.
    TMyListView* view = m_state.Groups.GroupView(group);
    if (!view)
        return true;
    // The new favorite gets the current time as text from DateTimeToText.
    view->Append(
        Favorite::Make(title, folder, group, task, u"0"_s, mask, DateTimeToText(QDateTime::currentDateTime())));
    // stored goes out before the save, so the window shows the favorite even if writing the group
    // file fails; a save error is shown, but Store still returns true.
    Q_EMIT stored(group);
    if (!view->Save(m_state.DataDir(), &error) && !error.isEmpty())
        Seams::Critical(this, error);
    return true;
}
