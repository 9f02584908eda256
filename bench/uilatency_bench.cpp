// The longest stall of the UI thread while the window takes in a large result: a discovery scan that publishes
// 20,000 tree nodes, a "Scan now" whose 20,000 new files are merged into a list of 40,000, and a file search that
// lists 20,000 found files. The real main window is started as the program starts it, over the fakes of
// tests/support (nothing leaves the process), offscreen, on a data folder of its own, and driven by objectName as a
// user drives it. A 10 ms timer on the UI thread records how late each tick comes; the longest lateness from the
// action until the activity is "Finished" and the view shows everything (and a short tail for the layout and paint
// that follow) is the stall. Prints one line per scenario: the median and the max over the runs, and the wall time.
// Exits 1 when a run times out or the view does not show what the fakes hold. bench/uilatency.bench.sh runs it.
//
// Usage: uilatency_bench [RUNS [NAME]]   RUNS runs of each scenario (3); NAME, a part of a scenario's name, runs
//                                        that scenario alone (for a profiler).
#include "app/datadir.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "favorites/mylistview.h"
#include "favorites/newfilename.h"
#include "monitor/programstate.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "ui/activity.h"
#include "ui/mainwindow.h"
#include "ui/properties.h"
#include "ui/seams.h"
#include "ui/startup.h"
#include "uilatencywindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace uilatency;

namespace {

// The discovery scan: 20 hosts, each with 3 shares of 4 folders of 82 subfolders: 1 + 3 * (1 + 4 * (1 + 82)) =
// 1,000 nodes a host.
constexpr int kHosts = 20;
constexpr int kSharesPerHost = 3;
constexpr int kFoldersPerShare = 4;
constexpr int kSubfoldersPerFolder = 82;
constexpr int kTreeNodes = kHosts * (1 + kSharesPerHost * (1 + kFoldersPerShare * (1 + kSubfoldersPerFolder)));
static_assert(kTreeNodes == 20'000);

// The manual check: 400 folders, each with 100 files listed before and 50 new ones.
constexpr int kCheckFolders = 400;
constexpr int kOldPerFolder = 100;
constexpr int kNewPerFolder = 50;
constexpr int kOldFiles = kCheckFolders * kOldPerFolder;
constexpr int kNewFiles = kCheckFolders * kNewPerFolder;
static_assert(kOldFiles == 40'000 && kNewFiles == 20'000);

// The file search: one share of 200 folders, each with 100 matching files and 20 that no mask matches.
constexpr int kSearchFolders = 200;
constexpr int kMatchesPerFolder = 100;
constexpr int kOthersPerFolder = 20;
constexpr int kFoundFiles = kSearchFolders * kMatchesPerFolder;
static_assert(kFoundFiles == 20'000);

const QString kFileServer = u"198.18.0.2"_s;

QString Number(int n, int width)
{
    return QString::number(n).rightJustified(width, u'0');
}

// 1. A discovery scan of a range of 20 hosts that publish 1,000 nodes each.
std::optional<Measure> DiscoveryScan()
{
    Window window;
    if (!window.SetUp())
        return std::nullopt;
    const QString first = u"198.18.0.101"_s;
    const QString range = first + u"-198.18.0."_s + QString::number(100 + kHosts);
    if (!window.WriteDataFile(u"ostrilo.rng"_s, range.toLatin1() + "\r\n"))
        return std::nullopt;

    auto network = std::make_shared<FakeNetwork>();
    auto shares = std::make_shared<FakeShares>();
    QStringList hosts;
    for (int h = 0; h < kHosts; ++h) {
        const QString host = u"198.18.0."_s + QString::number(101 + h);
        hosts.append(host);
        network->Named(host, u"HOST"_s + QString::number(101 + h));
        for (int s = 0; s < kSharesPerHost; ++s) {
            const QString share = u"Share"_s + QString::number(s);
            shares->Share(host, share);
            const QString sharePath = u"\\\\"_s + host + u'\\' + share + u'\\';
            QList<ShareEntry> folders;
            for (int f = 0; f < kFoldersPerShare; ++f) {
                const QString folder = u"folder"_s + QString::number(f);
                folders.append(ShareFolder(folder));
                QList<ShareEntry> subfolders;
                for (int g = 0; g < kSubfoldersPerFolder; ++g)
                    subfolders.append(ShareFolder(u"sub"_s + Number(g, 2)));
                shares->Folder(sharePath + folder + u'\\', subfolders);
            }
            shares->Folder(sharePath, folders);
        }
    }
    // Every subfolder lists empty.
    shares->OtherFolders([](const QString&, QList<ShareEntry>* entries) {
        entries->clear();
        return ListStatus::Ok;
    });
    network->Answers(hosts);

    MainWindow& form = window.Start({network, shares, std::make_shared<FakeFtp>(), std::make_shared<FakeMailer>()});
    window.Find<QAbstractButton>(u"findFoldersItem"_s)->click();
    auto* rangeChoice = window.Find<QComboBox>(u"folderRangeChoice"_s);
    auto* tree = window.Find<QTreeWidget>(u"foldersTree"_s);
    auto* scan = window.Find<QAction>(u"scanAction"_s);
    if (!rangeChoice || !tree || !scan || rangeChoice->currentText() != range) {
        std::fprintf(stderr, "uilatency: the Find folders page does not offer the range %s\n", qPrintable(range));
        return std::nullopt;
    }
    Settle(200);
    const std::optional<Measure> measure = MeasureStall(
        [scan] { scan->trigger(); }, [&] { return Finished(form) && tree->topLevelItemCount() == kHosts; });
    if (!measure) {
        std::fprintf(stderr, "uilatency: the scan did not finish in %d s\n", kBoundMs / 1000);
        return std::nullopt;
    }
    int nodes = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        nodes += CountNodes(tree->topLevelItem(i));
    if (nodes != kTreeNodes) {
        std::fprintf(stderr, "uilatency: the tree shows %d nodes, not %d\n", nodes, kTreeNodes);
        return std::nullopt;
    }
    return NoMessages() ? measure : std::nullopt;
}

// 2. "Scan now" of a share favorite whose new-file list holds 40,000 files and whose share now lists 60,000.
std::optional<Measure> ManualCheckMerge()
{
    Window window;
    if (!window.SetUp())
        return std::nullopt;
    const QString root = u"\\\\"_s + kFileServer + u"\\Public\\bench\\"_s;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime oldTime = now.addSecs(-7200);
    const QDateTime newTime = now.addSecs(-60);
    const Favorite favorite = Favorite::Make(u"Bench"_s, root, u"Documents"_s, u"Manually"_s,
                                             QString::number(kOldFiles), u"*"_s, DateTimeToText(now.addSecs(-3600)));
    if (!window.WriteDataFile(u"Documents.grp"_s, FormatGroupFile({favorite})))
        return std::nullopt;

    auto network = std::make_shared<FakeNetwork>();
    network->Answers({kFileServer});
    auto shares = std::make_shared<FakeShares>();
    shares->Share(kFileServer, u"Public"_s);
    QStringList known;
    QList<ShareEntry> folders;
    for (int f = 0; f < kCheckFolders; ++f) {
        const QString folder = u"folder"_s + Number(f, 3);
        folders.append(ShareFolder(folder));
        QList<ShareEntry> files;
        // Old and new names interleave, so the new ones are merged in all through the list.
        for (int i = 0; i < kOldPerFolder; ++i) {
            const QString name = u"file"_s + Number(3 * i, 3) + u".txt"_s;
            files.append(ShareFile(name).WrittenAt(oldTime).Sized(1));
            known.append(root + folder + u'\\' + name);
            if (i < kNewPerFolder)
                files.append(ShareFile(u"file"_s + Number(3 * i + 1, 3) + u".txt"_s).WrittenAt(newTime).Sized(1));
        }
        shares->Folder(root + folder + u'\\', files);
    }
    shares->Folder(root, folders);
    if (!WriteTextListFile(NewFilePath(window.DataDir(), favorite.Title), known))
        return std::nullopt;

    MainWindow& form = window.Start({network, shares, std::make_shared<FakeFtp>(), std::make_shared<FakeMailer>()});
    auto* list = window.Find<QTreeWidget>(u"favoritesList"_s);
    auto* scanNow = window.Find<QAction>(u"scanNowAction"_s);
    if (!list || !scanNow || list->topLevelItemCount() != 1) {
        std::fprintf(stderr, "uilatency: the Favorites page does not show the favorite\n");
        return std::nullopt;
    }
    Settle(200);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    if (!scanNow->isEnabled()) {
        std::fprintf(stderr, "uilatency: Scan now is not offered for the favorite\n");
        return std::nullopt;
    }
    const QString total = QString::number(kOldFiles + kNewFiles);
    const std::optional<Measure> measure = MeasureStall(
        [scanNow] { scanNow->trigger(); },
        [&] { return Finished(form) && list->topLevelItemCount() == 1 && list->topLevelItem(0)->text(1) == total; });
    if (!measure) {
        std::fprintf(stderr, "uilatency: the check did not show %s new files in %d s (it says \"%s\")\n",
                     qPrintable(total), kBoundMs / 1000, qPrintable(form.CurrentActivity().ProgressText()));
        return std::nullopt;
    }
    QStringList merged;
    if (!ReadTextListFile(NewFilePath(window.DataDir(), favorite.Title), &merged) ||
        merged.size() != kOldFiles + kNewFiles) {
        std::fprintf(stderr, "uilatency: the new-file list holds %lld files\n", static_cast<long long>(merged.size()));
        return std::nullopt;
    }
    return NoMessages() ? measure : std::nullopt;
}

// 3. A file search whose masks match 20,000 files of one share.
std::optional<Measure> FileSearch()
{
    Window window;
    if (!window.SetUp())
        return std::nullopt;
    const QString range = kFileServer + u'-' + kFileServer;
    if (!window.WriteDataFile(u"ostrilo.rng"_s, range.toLatin1() + "\r\n"))
        return std::nullopt;

    auto network = std::make_shared<FakeNetwork>();
    network->Answers({kFileServer});
    auto shares = std::make_shared<FakeShares>();
    shares->Share(kFileServer, u"Public"_s);
    const QString root = u"\\\\"_s + kFileServer + u"\\Public\\"_s;
    QList<ShareEntry> folders;
    for (int f = 0; f < kSearchFolders; ++f) {
        const QString folder = u"folder"_s + Number(f, 3);
        folders.append(ShareFolder(folder));
        QList<ShareEntry> files;
        for (int i = 0; i < kMatchesPerFolder; ++i)
            files.append(ShareFile(u"report"_s + Number(i, 3) + (i % 2 ? u".doc"_s : u".txt"_s)));
        for (int i = 0; i < kOthersPerFolder; ++i)
            files.append(ShareFile(u"picture"_s + Number(i, 3) + u".jpg"_s));
        shares->Folder(root + folder + u'\\', files);
    }
    shares->Folder(root, folders);

    MainWindow& form = window.Start({network, shares, std::make_shared<FakeFtp>(), std::make_shared<FakeMailer>()});
    window.Find<QAbstractButton>(u"findFilesItem"_s)->click();
    auto* rangeChoice = window.Find<QComboBox>(u"fileRangeChoice"_s);
    auto* masks = window.Find<QLineEdit>(u"fileMaskEdit"_s);
    auto* list = window.Find<QListWidget>(u"ListFiles"_s);
    auto* search = window.Find<QAction>(u"searchFilesAction"_s);
    if (!rangeChoice || !masks || !list || !search || rangeChoice->currentText() != range) {
        std::fprintf(stderr, "uilatency: the Find files page does not offer the range %s\n", qPrintable(range));
        return std::nullopt;
    }
    masks->selectAll();
    QTest::keyClick(masks, Qt::Key_Delete);
    QTest::keyClicks(masks, u"*.txt;*.doc"_s);
    Settle(200);
    const std::optional<Measure> measure =
        MeasureStall([search] { search->trigger(); }, [&] { return Finished(form) && list->count() == kFoundFiles; });
    if (!measure) {
        std::fprintf(stderr, "uilatency: the search did not list %d files in %d s (it lists %d)\n", kFoundFiles,
                     kBoundMs / 1000, list->count());
        return std::nullopt;
    }
    return NoMessages() ? measure : std::nullopt;
}

struct Scenario
{
    const char* name;
    std::optional<Measure> (*run)();
};

template <typename T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QtMessageHandler previousHandler = nullptr;

// The offscreen platform says this at every window shown; it says nothing about the run.
void DropSizeHintNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(u"does not support propagateSizeHints"_s))
        return;
    previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    previousHandler = qInstallMessageHandler(DropSizeHintNotes);
    int runs = 3;
    if (argc > 1)
        runs = std::max(1, std::atoi(argv[1]));
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const Scenario scenarios[] = {
        {"discovery tree 20000 nodes", DiscoveryScan},
        {"check merges 20000 new files into 40000", ManualCheckMerge},
        {"file search lists 20000 files", FileSearch},
    };
    int failed = 0;
    for (const Scenario& scenario : scenarios) {
        if (!QString::fromLatin1(scenario.name).contains(only))
            continue;
        std::vector<double> stalls;
        std::vector<qint64> walls;
        for (int i = 0; i < runs; ++i) {
            const std::optional<Measure> measure = scenario.run();
            if (!measure)
                break;
            stalls.push_back(measure->stallMs);
            walls.push_back(measure->wallMs);
        }
        if (int(stalls.size()) != runs) {
            std::printf("ui-latency: %s: failed (see above)\n", scenario.name);
            ++failed;
            continue;
        }
        const double median = Median(stalls);
        const double worst = *std::max_element(stalls.begin(), stalls.end());
        std::printf("ui-latency: %s: longest stall %.0f ms (median of %d; max %.0f ms), wall %lld ms (median), "
                    "goal <= %d ms: %s\n",
                    scenario.name, median, runs, worst, static_cast<long long>(Median(walls)), kGoalMs,
                    median <= kGoalMs ? "met" : "missed");
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
