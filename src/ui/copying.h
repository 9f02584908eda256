#pragma once

// Copying found files (share files and FTP files) to this computer. Every copy runs on a worker thread of its own
// with a progress window that can cancel it; the file is written beside its target and renamed at the end, so a
// cancelled or failed copy leaves nothing under the target name. Results come back to the UI thread.

#include "discovery/ftpaccess.h"
#include "discovery/shareaccess.h"
#include "favorites/copyplan.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class HostNetwork;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QWidget;

// What a copy reaches, taken when it starts.
struct CopyServices
{
    std::shared_ptr<HostNetwork> network;
    std::shared_ptr<ShareAccess> shares;
    FtpLogin ftpLogin; // the scanner settings' FTP login
};

// The progress window of one copy. Not modal; Cancel, Escape or closing it cancels the copy, which then ends at
// its next block.
class CopyProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CopyProgressDialog(QWidget* parent = nullptr);

    // The file being copied: its name, its place among `count` files.
    void SetFile(const QString& name, int index, int count);
    // Bytes done of `total` (-1: the size is unknown).
    void SetProgress(qint64 done, qint64 total);
    bool CancelRequested() const { return m_cancelled; }

    QPushButton* CancelButton() const { return m_cancel; }

Q_SIGNALS:
    void cancelRequested();

public Q_SLOTS:
    void reject() override;

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};

// The copies of a window (the Found page's "Save to disk", the Find files page's "Save file"): it follows a
// SaveToDiskPlan step by step, with the dialogs, the checks and copies on worker threads, and the messages (through
// the seams). SaveToDisk returns at once; saveFinished follows on the UI thread.
class FileCopier : public QObject
{
    Q_OBJECT
public:
    using ServicesProvider = std::function<CopyServices()>;
    using FilesDone = std::function<void(const QList<CopiedFile>& files)>;

    // `window` owns the dialogs and the messages; `services` is asked at the start of every check or copy.
    FileCopier(QWidget* window, ServicesProvider services);
    // Cancels the copies in flight and waits for their workers.
    ~FileCopier() override;

    // "Save to disk" of a list: the entries selected (in list order) and the focused one. Ends with saveFinished.
    void SaveToDisk(const QStringList& selected, const QString& focused);

    // Copies and checks started and not yet ended.
    int Running() const { return m_running; }

Q_SIGNALS:
    // A copy started; its worker runs and its progress window exists (shown only once the copy takes a moment).
    void copyStarted(CopyProgressDialog* dialog);
    // A copy ended (after the plan had its outcome): every file's outcome.
    void copyFinished(const QList<CopiedFile>& files);
    // A SaveToDisk ended: its last dialog answered, its last copy done and its message shown.
    void saveFinished();

private:
    struct Job
    {
        QPointer<CopyProgressDialog> dialog;
        std::shared_ptr<std::atomic<bool>> cancel;
        QPointer<QThread> thread;
    };

    // Carries out the plan's steps until one has to wait for a worker, or the plan is done.
    void Follow(const std::shared_ptr<SaveToDiskPlan>& plan);
    // The folder chooser with the instruction "Please specify a directory"; empty when cancelled.
    QString AskTargetFolder();
    // The save dialog with `fileName` filled in, in the folder used last; empty when cancelled. An existing file
    // is replaced without a question.
    QString AskTargetFile(const QString& fileName);
    // Whether the host of `address` answers the reachability echo and, when `checkFile`, whether the file can be
    // reached (a share file exists; an ftp:// URL can be fetched: UrlExists).
    void CheckSource(const QString& address, bool checkFile, std::function<void(bool responds, bool exists)> done);
    // The copies, in order, on one worker with one progress window; each written beside its target and renamed.
    void StartCopy(const QList<PlannedCopy>& copies, const QString& folder, FilesDone done);
    void OnProgress(quint64 job, int index, int count, const QString& name, qint64 done, qint64 total);
    void OnCopyDone(quint64 job, const QList<CopiedFile>& files, const FilesDone& done);
    template <typename Work> void RunWorker(const QString& name, Work&& work);

    QPointer<QWidget> m_window;
    ServicesProvider m_services;
    QHash<quint64, Job> m_jobs;
    quint64 m_lastJob = 0;
    QList<QPointer<QThread>> m_threads;
    QString m_lastFolder;
    int m_running = 0;
};
