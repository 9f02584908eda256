#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces the properties dialog's pages are made of.
namespace DialogParts {

// A bold field caption.
QLabel* Caption(const QString& text, QWidget* parent);
// A small grey example under a field.
QLabel* Example(const QString& text, QWidget* parent);
QLineEdit* Field(const QString& name, const QString& caption, QWidget* parent);
// A button that Enter never presses: Enter belongs to the fields, which run their own Apply.
QPushButton* Button(const QString& name, const QString& caption, QWidget* parent);
// A page with the program's banner across its top; the content goes into the returned layout.
QVBoxLayout* BannerPage(QWidget* page, const QString& name, const QString& caption, const QString& title,
                        const QString& subtitle);

} // namespace DialogParts
