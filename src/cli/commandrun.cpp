/*
 * Holds what every command shares. This covers a process-wide stop flag raised by SIGINT and
 * SIGTERM and option parsing that prints a usage hint. Results go to standard output and errors
 * and progress to standard error. Network services are set up with the data folder's saved SMB
 * login. Fail clears any progress line first, so an error always starts on a clean line.
 */
#include "cli/commandrun.h"

#include "discovery/hostnetwork.h"
#include "discovery/reachability.h"
#include "discovery/shareaccess.h"
#include "platform/systemservices.h"

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

std::atomic<bool>& StopFlag()
{
    // std::atomic<bool> with a constant value is constant-initialized, so the flag exists before
    // any handler runs.
    static std::atomic<bool> stop{false};
    return stop;
}

extern "C" void OnStopSignal(int)
{
    // Lock-free: a store is all a handler may do.
    StopFlag().store(true);
}

void StopOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Parse(QCommandLineParser& parser, const QStringList& arguments, const QString& command)
{
    // With this mode "-hx" reads as -h -x rather than as one long option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // The command's own name is the first positional argument; it is dropped again below.
    if (!parser.parse(arguments)) {
        Fail(parser.errorText() + u"\nTry 'ostrilo "_s + command + u" --help' for more information."_s);
        return false;
    }
    return true;
}

int Fail(const QString& text)
{
    Progress({});
    // Errors use the local 8-bit encoding, while Out writes UTF-8.
    std::fputs(("ostrilo: "_L1 + text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return kError;
}

void Out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void Progress(const QString& text)
{
    // Checked once. When standard error is a pipe or a file, progress is never written.
    static const bool terminal = isatty(STDERR_FILENO);
    static qsizetype shown = 0;
    if (!terminal)
        return;
    // Back to the line's start, the text, blanks over what a longer line left.
    const QString line = u'\r' + text + QString(std::max<qsizetype>(shown - text.size(), 0), u' ') +
                         (text.isEmpty() ? u"\r"_s : QString());
    // The width shown is remembered for the next call. For example, "12/40" followed by "9/40"
    // pads one blank.
    shown = text.size();
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

std::optional<CommandNetwork> OpenNetwork(const QString& dataDir, QString* error)
{
    CommandNetwork opened;
    LoadScannerSettings(&opened.settings, dataDir);
    LoadSmbLogin(&opened.settings, dataDir);
    opened.services = ServicesWithLogin(opened.settings);
    // The settings are loaded even when this fails; the caller gets only the reason.
    if (!HasNetworkAddress(*opened.services.network)) {
        *error = u"this machine has no network address"_s;
        return std::nullopt;
    }
    return opened;
}

NetworkServices ServicesWithLogin(const Settings& settings)
{
    NetworkServices services = SystemNetworkServices();
    services.shares->SetLogin({settings.SmbUser, settings.SmbPassword, settings.SmbWorkgroup});
    return services;
}

void ApplyEchoNotice(HostNetwork& network, ScanOptions* options)
{
    const QString notice = network.EchoNotice();
    if (notice.isEmpty())
        return;
    // The batch is only ever reduced to the TCP limit, never raised.
    options->echoBatch = std::min(options->echoBatch, kTcpEchoBatch);
    std::fputs(("ostrilo: "_L1 + notice + u'\n').toLocal8Bit().constData(), stderr);
}

QString CsvField(const QString& text)
{
    // A field is quoted only when it holds a comma, a quote, CR or LF. Inner quotes are doubled,
    // so a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

} // namespace cli
