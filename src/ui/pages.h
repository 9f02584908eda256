#pragma once

#include <QString>
#include <functional>

class QAbstractItemView;
class QAction;
class QIcon;
class QObject;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolBar;
class QVBoxLayout;
class QWidget;

// The pieces every page is made of.
namespace Pages {

// A command of a page or menu: named, captioned, with its hint as tooltip and status tip.
QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, const QIcon& icon,
                    const QString& hint = {});
// A page's toolbar: fixed in place, small icons with their captions beside them.
QToolBar* MakeToolBar(const QString& name, QWidget* parent);

// A page of the page area, named and captioned.
QWidget* MakePage(const QString& name, const QString& caption, QWidget* parent = nullptr);

// The page's layout: an optional toolbar across the top, then the content with the usual margins.
QVBoxLayout* PageLayout(QWidget* page, QToolBar* toolBar = nullptr);

// A bold title above a page's content.
QWidget* PageTitle(const QString& text, QWidget* parent);

// A check box and a text field carrying their caption as accessible name and their hint as tooltip.
QCheckBox* MakeCheckBox(const QString& name, const QString& caption, const QString& hint, QWidget* parent);
QLineEdit* MakeEdit(const QString& name, const QString& caption, const QString& hint, QWidget* parent,
                    bool password = false);

// A settings control bound to its field of the live settings: every edit goes there at once, while `context` lives.
void Bind(QCheckBox* box, bool* field, QObject* context);
void Bind(QLineEdit* edit, QString* field, QObject* context);

// Return and Enter on `view` (while it has the focus) run `handler`: what a double-click on its current row does.
void OnReturn(QAbstractItemView* view, const std::function<void()>& handler);

// A grey line of help in an empty list or tree, telling how it gets filled.
void SetEmptyHint(QAbstractItemView* view, const QString& text);

// "Export...": asks for a file and writes `csv` or `json` there, chosen by the name's ending (.json, else CSV).
// A failure is shown over `parent`.
void ExportToFile(QWidget* parent, const QString& suggestedName, const std::function<QString()>& csv,
                  const std::function<QString()>& json);

// The "Range" label and its choice of address ranges, added to a page's toolbar.
QComboBox* AddRangeChoice(QToolBar* toolBar, const QString& name, const QString& hint);

} // namespace Pages
