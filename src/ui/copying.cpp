#include "ui/copying.h"

#include "discovery/reachability.h"
#include "platform/curlurl.h"
#include "ui/seams.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A quick copy ends before its window would be seen: the window shows only when the copy takes longer.
constexpr int kShowDelayMs = 300;
// The window is told of progress at most this often.
constexpr qint64 kProgressIntervalMs = 100;

using Progress = std::function<bool(qint64 done, qint64 total)>;

CopiedFile CopyOneFile(const CopyServices& services, const QString& source, const QString& target,
                       const Progress& progress, const std::atomic<bool>& cancel)
{
    CopiedFile file;
    file.source = source;
    file.target = target;
    if (IsFtpAddress(source)) {
        const bool ok = ::DownloadUrl(source, target, services.ftpLogin, progress, {}, &file.error);
        file.result = ok ? CopyResult::Copied : cancel.load() ? CopyResult::Cancelled : CopyResult::Failed;
    } else {
        file.result = CopyShareFile(*services.shares, source, target, progress, &file.error);
    }
    return file;
}

} // namespace

QString AddressFileName(const QString& address)
{
    const QChar separator = IsFtpAddress(address) ? u'/' : u'\\';
    return address.mid(address.lastIndexOf(separator) + 1);
}

bool IsSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(QChar(0));
}

QString FreeTargetName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Bounded: a folder cannot hold this many files of one name.
    for (int n = 2; n < 100000; ++n) {
        const QString candidate = dir.filePath(stem + u" ("_s + QString::number(n) + u')' + extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

// The progress window.

CopyProgressDialog::CopyProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"CopyProgress"_s);
    setWindowTitle(tr("Copying"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_label = new QLabel(this);
    m_label->setObjectName(u"CopyLabel"_s);
    m_label->setMinimumWidth(360);
    m_label->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"CopyBar"_s);
    m_bar->setAccessibleName(tr("Copied"));
    m_bar->setRange(0, 0);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(u"CopyCancel"_s);
    m_cancel->setAccessibleName(u"Cancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, &CopyProgressDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

void CopyProgressDialog::SetFile(const QString& name, int index, int count)
{
    const QString text =
        count > 1 ? tr("Copying %1 (%2 of %3)").arg(name).arg(index + 1).arg(count) : tr("Copying %1").arg(name);
    if (!m_cancelled)
        m_label->setText(text);
}

void CopyProgressDialog::SetProgress(qint64 done, qint64 total)
{
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, 1000);
    m_bar->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
}

void CopyProgressDialog::reject()
{
    if (!m_cancelled) {
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_label->setText(tr("Cancelling..."));
        Q_EMIT cancelRequested();
    }
    QDialog::reject();
}

// The copier.

FileCopier::FileCopier(QWidget* window, ServicesProvider services)
    : QObject(window), m_window(window), m_services(std::move(services))
{
}

FileCopier::~FileCopier()
{
    for (const Job& job : std::as_const(m_jobs)) {
        if (job.cancel)
            *job.cancel = true;
    }
    // Each worker ends at its next block, or within its time-outs.
    for (const QPointer<QThread>& thread : std::as_const(m_threads)) {
        if (thread)
            thread->wait();
    }
}

template <typename Work> void FileCopier::RunWorker(const QString& name, Work&& work)
{
    QThread* thread = QThread::create(std::forward<Work>(work));
    thread->setObjectName(name);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start();
}

QString FileCopier::AskTargetFolder()
{
    const QString folder = Seams::GetExistingDirectory(m_window, u"Please specify a directory"_s);
    if (!folder.isEmpty())
        m_lastFolder = folder;
    return folder;
}

QString FileCopier::AskTargetFile(const QString& fileName)
{
    QString folder = m_lastFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString suggested = IsSafeFileName(fileName) ? QDir(folder).filePath(fileName) : folder + u'/';
    const QString target = Seams::GetSaveFileName(m_window, tr("Save as"), suggested);
    if (!target.isEmpty())
        m_lastFolder = QFileInfo(target).absolutePath();
    return target;
}

void FileCopier::ShellCopyFile(const QString& source, const QString& target, ResultDone done)
{
    StartCopy({{source, target}}, {}, [done](const QList<CopiedFile>& files) {
        if (done)
            done(files.isEmpty() ? CopyResult::Failed : files.first().result);
    });
}

void FileCopier::DownloadUrl(const QString& url, const QString& file, ResultDone done)
{
    ShellCopyFile(url, file, std::move(done));
}

void FileCopier::ShellCopyFiles(const QStringList& sources, const QString& folder, FilesDone done)
{
    QList<Item> items;
    for (const QString& source : sources)
        items.append({source, {}});
    StartCopy(items, folder, [this, done](const QList<CopiedFile>& files) {
        QStringList failed;
        for (const CopiedFile& file : files) {
            if (file.result == CopyResult::Failed)
                failed << file.source + (file.error.isEmpty() ? QString() : u": "_s + file.error);
        }
        if (!failed.isEmpty())
            Message(u"Copy Failed"_s + u"\n\n"_s + failed.join(u'\n'));
        if (done)
            done(files);
    });
}

void FileCopier::StartCopy(const QList<Item>& items, const QString& folder, FilesDone done)
{
    const quint64 id = ++m_lastJob;
    Job job;
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    auto* dialog = new CopyProgressDialog(m_window);
    job.dialog = dialog;
    connect(dialog, &CopyProgressDialog::cancelRequested, this, [cancel = job.cancel] { *cancel = true; });
    if (!items.isEmpty())
        dialog->SetFile(AddressFileName(items.first().source), 0, int(items.size()));
    QTimer::singleShot(kShowDelayMs, dialog, [dialog] {
        if (!dialog->CancelRequested())
            dialog->show();
    });
    m_jobs.insert(id, job);
    ++m_running;

    const CopyServices services = m_services();
    const std::shared_ptr<std::atomic<bool>> cancel = job.cancel;
    RunWorker(u"Copy"_s, [this, id, items, folder, services, cancel, done] {
        QList<CopiedFile> files;
        const int count = int(items.size());
        for (int i = 0; i < count; ++i) {
            const Item& item = items.at(i);
            const QString name = AddressFileName(item.source);
            CopiedFile file;
            file.source = item.source;
            file.target = item.target;
            if (cancel->load()) {
                file.result = CopyResult::Cancelled;
                files.append(file);
                continue;
            }
            if (file.target.isEmpty()) {
                if (!IsSafeFileName(name)) {
                    file.error = u"not a valid file name: "_s + name;
                    files.append(file);
                    continue;
                }
                file.target = FreeTargetName(folder, name);
                if (file.target.isEmpty()) {
                    file.error = u"no free name for "_s + name;
                    files.append(file);
                    continue;
                }
            }
            QMetaObject::invokeMethod(
                this, [=, this] { OnProgress(id, i, count, name, 0, -1); }, Qt::QueuedConnection);
            QElapsedTimer sinceReport;
            sinceReport.start();
            const Progress progress = [&, i](qint64 done, qint64 total) {
                if (cancel->load())
                    return false;
                if (sinceReport.elapsed() >= kProgressIntervalMs) {
                    sinceReport.restart();
                    QMetaObject::invokeMethod(
                        this, [=, this] { OnProgress(id, i, count, name, done, total); }, Qt::QueuedConnection);
                }
                return true;
            };
            files.append(CopyOneFile(services, item.source, file.target, progress, *cancel));
        }
        QMetaObject::invokeMethod(
            this, [=, this] { OnCopyDone(id, files, done); }, Qt::QueuedConnection);
    });
    Q_EMIT copyStarted(dialog);
}

void FileCopier::OnProgress(quint64 job, int index, int count, const QString& name, qint64 done, qint64 total)
{
    const auto found = m_jobs.constFind(job);
    if (found == m_jobs.cend() || !found->dialog)
        return;
    found->dialog->SetFile(name, index, count);
    found->dialog->SetProgress(done, total);
}

void FileCopier::OnCopyDone(quint64 job, const QList<CopiedFile>& files, const FilesDone& done)
{
    const Job ended = m_jobs.take(job);
    if (ended.dialog) {
        ended.dialog->hide();
        ended.dialog->deleteLater();
    }
    --m_running;
    if (done)
        done(files);
    Q_EMIT copyFinished(files);
}

void FileCopier::CheckSource(const QString& address, bool checkFile,
                             std::function<void(bool responds, bool exists)> done)
{
    const CopyServices services = m_services();
    ++m_running;
    RunWorker(u"CheckSource"_s, [this, services, address, checkFile, done] {
        const bool responds = ServerResponds(*services.network, HostOfAddress(address));
        bool exists = false;
        if (responds && checkFile) {
            exists =
                IsFtpAddress(address) ? UrlExists(address, services.ftpLogin) : services.shares->FileExists(address);
        }
        QMetaObject::invokeMethod(
            this,
            [this, done, responds, exists] {
                --m_running;
                done(responds, exists);
            },
            Qt::QueuedConnection);
    });
}

void FileCopier::Message(const QString& text)
{
    Seams::Information(m_window, text);
}

void FileCopier::SaveEnded()
{
    Q_EMIT saveFinished();
}

void FileCopier::SaveToDisk(const QStringList& selected, const QString& focused)
{
    if (selected.isEmpty()) {
        SaveEnded();
        return;
    }
    // The focused entry decides; when it is not among the selected ones, the first selected one does.
    const QString entry = selected.contains(focused) ? focused : selected.first();
    const bool ftp = IsFtpAddress(entry);
    const bool single = selected.size() == 1;
    CheckSource(entry, single, [this, selected, entry, ftp, single](bool responds, bool exists) {
        if (!responds) {
            Message(u"Server \""_s + HostOfAddress(entry) + u"\" does not respond!"_s);
            SaveEnded();
            return;
        }
        if (single) {
            if (!exists) {
                Message(ftp ? u"File not found"_s : u"File is not accessible"_s);
                SaveEnded();
                return;
            }
            const QString target = AskTargetFile(AddressFileName(entry));
            if (target.isEmpty()) {
                SaveEnded();
                return;
            }
            ShellCopyFile(entry, target, [this, ftp](CopyResult result) {
                if (result == CopyResult::Failed)
                    Message(u"Copy Failed"_s);
                else if (result == CopyResult::Copied && ftp)
                    Message(u"File has been successfully copied"_s);
                SaveEnded();
            });
            return;
        }
        if (ftp) {
            SaveFtpFiles(selected);
            return;
        }
        const QString folder = AskTargetFolder();
        if (folder.isEmpty()) {
            SaveEnded();
            return;
        }
        ShellCopyFiles(selected, folder, [this](const QList<CopiedFile>&) { SaveEnded(); });
    });
}

// One FTP file after the other: its save dialog, its download and its message, then the next.
void FileCopier::SaveFtpFiles(QStringList remaining)
{
    while (!remaining.isEmpty()) {
        const QString url = remaining.takeFirst();
        const QString target = AskTargetFile(AddressFileName(url));
        if (target.isEmpty())
            continue;
        DownloadUrl(url, target, [this, remaining](CopyResult result) {
            if (result == CopyResult::Copied)
                Message(u"File has been successfully copied"_s);
            else if (result == CopyResult::Failed)
                Message(u"Copy Failed"_s);
            SaveFtpFiles(remaining);
        });
        return;
    }
    SaveEnded();
}
