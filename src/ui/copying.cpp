/*
 * Runs the source checks and the copies of a save-to-disk plan on worker threads and brings their
 * results back to the UI thread. Follow walks a SaveToDiskPlan: dialog and message steps are
 * answered at once, while check and copy steps go to CheckSource and StartCopy. Their workers
 * queue the outcome back, and the plan's callback resumes Follow. Each copy job sits in m_jobs
 * under an increasing id, with its progress dialog and a shared cancel flag that the dialog sets
 * and the worker polls. m_running counts checks and copies not yet ended.
 */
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

// FTP URLs go through DownloadUrl and every other address through the share access. A failed
// download counts as Cancelled when the cancel flag is already set by then, else as Failed.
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
    // A 0..0 range shows a busy bar until a known size arrives.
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
    // The index is zero-based, so the third of five files reads "Copying name (3 of 5)"; a single
    // file drops the count. After a cancel the label keeps "Cancelling...".
    const QString text =
        count > 1 ? tr("Copying %1 (%2 of %3)").arg(name).arg(index + 1).arg(count) : tr("Copying %1").arg(name);
    if (!m_cancelled)
        m_label->setText(text);
}

void CopyProgressDialog::SetProgress(qint64 done, qint64 total)
{
    // An unknown size, such as the -1 the worker sends at each file's start, switches back to the
    // busy bar.
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // A per-mille scale keeps the value within int: 250 of 1000 bytes gives 250, and the bound
    // caps any overshoot at 1000.
    m_bar->setRange(0, 1000);
    m_bar->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
}

void CopyProgressDialog::reject()
{
    // Only the first reject raises the cancel request and disables the button; a later Escape or
    // close only hides the dialog.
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
    // Setting every flag before waiting lets each copy worker stop at its next progress callback
    // instead of finishing its files.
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
    // The thread deletes itself once finished. m_threads holds QPointers, so a deleted thread
    // reads as null and is pruned at the next start.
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
    // The starting folder falls back from the last used folder to the download location, then to
    // the home folder.
    QString folder = m_lastFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString target = Seams::GetSaveFileName(m_window, tr("Save as"), SuggestedTarget(folder, fileName));
    // The folder of the chosen file is remembered, not the file, and a cancelled dialog keeps the
    // previous folder.
    if (!target.isEmpty())
        m_lastFolder = QFileInfo(target).absolutePath();
    return target;
}

void FileCopier::StartCopy(const QList<PlannedCopy>& copies, const QString& folder, FilesDone done)
{
    // Ids only grow, so a late queued progress call for an ended job finds nothing in m_jobs.
    const quint64 id = ++m_lastJob;
    Job job;
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    auto* dialog = new CopyProgressDialog(m_window);
    job.dialog = dialog;
    connect(dialog, &CopyProgressDialog::cancelRequested, this, [cancel = job.cancel] { *cancel = true; });
    if (!copies.isEmpty())
        dialog->SetFile(AddressFileName(copies.first().source), 0, int(copies.size()));
    // The dialog is the timer's context, so the show is dropped if the dialog is deleted first. A
    // copy cancelled within the delay never shows its window.
    QTimer::singleShot(kShowDelayMs, dialog, [dialog] {
        if (!dialog->CancelRequested())
            dialog->show();
    });
    m_jobs.insert(id, job);
    ++m_running;

    // Services are taken once, on the UI thread, and the worker uses this copy for all of its
    // files.
    const CopyServices services = m_services();
    const std::shared_ptr<std::atomic<bool>> cancel = job.cancel;
    RunWorker(u"Copy"_s, [this, id, copies, folder, services, cancel, done] {
        QList<CopiedFile> files;
        const int count = int(copies.size());
        for (int i = 0; i < count; ++i) {
            const PlannedCopy& copy = copies.at(i);
            const QString name = AddressFileName(copy.source);
            CopiedFile file;
            file.source = copy.source;
            file.target = copy.target;
            // After a cancel the remaining files are still listed, each as Cancelled, so the
            // result has one entry per planned copy.
            if (cancel->load()) {
                file.result = CopyResult::Cancelled;
                files.append(file);
                continue;
            }
            // An empty target means no target could be made; the entry is kept with the error
            // CopyTarget wrote.
            const QString target = CopyTarget(copy, folder, &file.error);
            if (target.isEmpty()) {
                files.append(file);
                continue;
            }
            // Resets the dialog to the new file, with an unknown size, before any bytes move.
            QMetaObject::invokeMethod(
                this, [=, this] { OnProgress(id, i, count, name, 0, -1); }, Qt::QueuedConnection);
            QElapsedTimer sinceReport;
            sinceReport.start();
            // Runs on the worker inside the transfer, and returning false on a set flag asks the
            // transfer to stop. Reports are throttled to one per 100 ms and queued with copied
            // values.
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
            files.append(CopyOneFile(services, copy.source, target, progress, *cancel));
        }
        // The whole list goes back in one queued call, so OnCopyDone runs on the UI thread.
        QMetaObject::invokeMethod(
            this, [=, this] { OnCopyDone(id, files, done); }, Qt::QueuedConnection);
    });
    Q_EMIT copyStarted(dialog);
}

void FileCopier::OnProgress(quint64 job, int index, int count, const QString& name, qint64 done, qint64 total)
{
    // Progress that arrives for an ended job, or for a dialog already deleted, is ignored.
    const auto found = m_jobs.constFind(job);
    if (found == m_jobs.cend() || !found->dialog)
        return;
    found->dialog->SetFile(name, index, count);
    found->dialog->SetProgress(done, total);
}

void FileCopier::OnCopyDone(quint64 job, const QList<CopiedFile>& files, const FilesDone& done)
{
    // take removes the job, so progress still queued for this id is dropped.
    const Job ended = m_jobs.take(job);
    if (ended.dialog) {
        ended.dialog->hide();
        ended.dialog->deleteLater();
    }
    --m_running;
    // The plan's callback runs before copyFinished, and it may resume Follow and start the next
    // step.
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
        // Reachability comes first. The file is looked up only on a host that responds, otherwise
        // exists stays false.
        const bool responds = ServerResponds(*services.network, HostOfAddress(address));
        bool exists = false;
        if (responds && checkFile) {
            exists =
                IsFtpAddress(address) ? UrlExists(address, services.ftpLogin) : services.shares->FileExists(address);
        }
        QMetaObject::invokeMethod(
            this,
            [this, done, responds, exists] {
                // The count drops on the UI thread just before the plan's callback runs.
                --m_running;
                done(responds, exists);
            },
            Qt::QueuedConnection);
    });
}

void FileCopier::SaveToDisk(const QStringList& selected, const QString& focused)
{
    Follow(std::make_shared<SaveToDiskPlan>(selected, focused));
}

void FileCopier::Follow(const std::shared_ptr<SaveToDiskPlan>& plan)
{
    // Bounded: every step but a check or a copy is answered here and moves the plan on.
    for (;;) {
        // An answered dialog or message feeds the plan and loops. A check or a copy returns here
        // and resumes Follow from its callback, and the shared_ptr captured there keeps the plan
        // alive meanwhile.
        const SaveStep& step = plan->Step();
        switch (step.kind) {
        case SaveStep::Kind::CheckSource:
            CheckSource(step.address, step.checkFile, [this, plan](bool responds, bool exists) {
                plan->Checked(responds, exists);
                Follow(plan);
            });
            return;
        case SaveStep::Kind::AskFile:
            plan->Chosen(AskTargetFile(step.fileName));
            break;
        case SaveStep::Kind::AskFolder:
            plan->Chosen(AskTargetFolder());
            break;
        case SaveStep::Kind::Copy:
            StartCopy(step.copies, step.folder, [this, plan](const QList<CopiedFile>& files) {
                plan->Copied(files);
                Follow(plan);
            });
            return;
        case SaveStep::Kind::Message:
            Seams::Information(m_window, step.text);
            plan->Shown();
            break;
        case SaveStep::Kind::Done:
            Q_EMIT saveFinished();
            return;
        }
    }
}
