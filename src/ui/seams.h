#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class NoticeSound;
class QWidget;

// Everything a window shows or hands over that would block a test or leave the program: message boxes, the
// Yes/No question, file and folder dialogs and the URL opener. In test mode nothing is shown or opened; each call
// is recorded and answered from what the test set in advance.
namespace Seams {

inline const QString Caption = QStringLiteral("Ostrilo");

// Non-blocking message boxes; the parent is used while it is visible, else the box stands alone.
void Information(QWidget* parent, const QString& text, const QString& caption = Caption);
void Critical(QWidget* parent, const QString& text, const QString& caption = Caption);

// The Yes/No question box with a question icon; true for Yes.
bool AskYesNo(const QString& caption, const QString& text);

// Empty when cancelled.
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath);
QString GetExistingDirectory(QWidget* parent, const QString& caption);

// Hands the URL to the desktop (xdg-open); false when no program took it.
bool OpenUrl(const QUrl& url);

// Plays the notice sound.
void PlaySound(NoticeSound& sound);

namespace Testing {

struct Message
{
    enum class Kind
    {
        Information,
        Critical,
        Question,
    };
    Kind kind;
    QString caption;
    QString text;
};

// Test mode on: the recordings and the answers start empty.
void Enable();
void Disable();
bool Enabled();

QList<Message> Messages();
QStringList MessageTexts();
QList<QUrl> OpenedUrls();
// How often the notice sound was played.
int SoundsPlayed();
void Clear();

// The answer of the next AskYesNo (Yes when none was set) and of the next file or folder dialog (cancel when
// none was set).
void SetNextAnswer(bool yes);
void SetNextPath(const QString& path);

} // namespace Testing
} // namespace Seams
