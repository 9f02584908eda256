/*
 * Sends each message box, Yes/No question, file or folder dialog, URL opening and notice sound
 * either to Qt or, in test mode, into one shared TestState that records the call and supplies
 * prepared answers. Each public function checks Test().enabled first and, when it is set, records
 * the call and returns before anything is shown or opened. Enable and Disable both replace the
 * whole state, dropping recordings and queued answers, while Clear empties them but keeps the
 * mode. Queued answers and paths are used first in, first out, one per call.
 */
#include "ui/seams.h"

#include "ui/noticesound.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>

using namespace Qt::StringLiterals;

namespace Seams {
namespace {

// The messages and urls lists grow in call order; answers and paths are queues a test fills in
// advance and the calls then drain.
struct TestState
{
    bool enabled = false;
    QList<Testing::Message> messages;
    QList<QUrl> urls;
    QQueue<bool> answers;
    QQueue<QString> paths;
    int sounds = 0;
};

// A function-local static, built on first use, so every function in this file reads and changes
// the same state.
TestState& Test()
{
    static TestState state;
    return state;
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption)
{
    // Not exec(): a message never runs an event loop of its own inside the handler that raised it.
    if (parent && !parent->isVisible())
        parent = nullptr;
    // Made on the heap and deleted on close, because open() returns at once and the box has to
    // outlive this call.
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(u"MessageBox"_s);
    box->open();
}

} // namespace

void Information(QWidget* parent, const QString& text, const QString& caption)
{
    if (Test().enabled) {
        Test().messages.append({Testing::Message::Kind::Information, caption, text});
        return;
    }
    ShowMessage(parent, QMessageBox::Information, text, caption);
}

void Critical(QWidget* parent, const QString& text, const QString& caption)
{
    if (Test().enabled) {
        Test().messages.append({Testing::Message::Kind::Critical, caption, text});
        return;
    }
    ShowMessage(parent, QMessageBox::Critical, text, caption);
}

bool AskYesNo(const QString& caption, const QString& text)
{
    if (Test().enabled) {
        Test().messages.append({Testing::Message::Kind::Question, caption, text});
        // With no answer queued the question counts as Yes; after one SetNextAnswer(false), two
        // calls give false and then true.
        return Test().answers.isEmpty() ? true : Test().answers.dequeue();
    }
    // The question must be answered before the command goes on: the one modal box of the program.
    return QMessageBox::question(nullptr, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath)
{
    // Both dialogs draw from the same path queue: after SetNextPath("a"), a GetExistingDirectory
    // call returns "a" and a following GetSaveFileName returns empty, as a cancel would.
    if (Test().enabled)
        return Test().paths.isEmpty() ? QString() : Test().paths.dequeue();
    // DontConfirmOverwrite keeps Qt from asking about an existing file, so the caller alone
    // decides what to do with it.
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString GetExistingDirectory(QWidget* parent, const QString& caption)
{
    if (Test().enabled)
        return Test().paths.isEmpty() ? QString() : Test().paths.dequeue();
    return QFileDialog::getExistingDirectory(parent, caption);
}

bool OpenUrl(const QUrl& url)
{
    if (Test().enabled) {
        Test().urls.append(url);
        // In test mode every URL counts as taken by some program.
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void PlaySound(NoticeSound& sound)
{
    if (Test().enabled) {
        ++Test().sounds;
        return;
    }
    sound.Play();
}

namespace Testing {

void Enable()
{
    // A fresh TestState first drops everything a previous test left behind; only then is the mode
    // switched on.
    Test() = TestState();
    Test().enabled = true;
}

void Disable()
{
    // Turning test mode off also discards the recordings, so a test reads them before calling
    // this.
    Test() = TestState();
}

bool Enabled()
{
    return Test().enabled;
}

int SoundsPlayed()
{
    return Test().sounds;
}

QList<Message> Messages()
{
    return Test().messages;
}

QStringList MessageTexts()
{
    QStringList texts;
    for (const Message& m : Test().messages)
        texts.append(m.text);
    return texts;
}

QList<QUrl> OpenedUrls()
{
    return Test().urls;
}

// Unlike Enable and Disable, this leaves the enabled flag as it is.
void Clear()
{
    Test().messages.clear();
    Test().urls.clear();
    Test().sounds = 0;
    Test().answers.clear();
    Test().paths.clear();
}

void SetNextAnswer(bool yes)
{
    Test().answers.enqueue(yes);
}

void SetNextPath(const QString& path)
{
    Test().paths.enqueue(path);
}

} // namespace Testing
} // namespace Seams
