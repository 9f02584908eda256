#pragma once

#include "app/settings.h"
#include "discovery/scan.h"
#include "monitor/networkservices.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdio>
#include <optional>

// What every command shares: its options parsed GNU-style, its outputs (results on standard output, progress on
// standard error only when that is a terminal), and the stop that Ctrl+C and SIGTERM raise.
namespace cli {

inline constexpr int kDone = 0;
inline constexpr int kNewFiles = 1;
inline constexpr int kError = 2;
inline constexpr int kStopped = 130;

// Raised by SIGINT and SIGTERM once Stopping() has been called.
std::atomic<bool>& StopFlag();
void StopOnSignals();

// Parses `arguments` (program name, command, the rest); on failure prints the reason with the hint and gives false.
bool Parse(QCommandLineParser& parser, const QStringList& arguments, const QString& command);

// "ostrilo: <text>" on standard error; gives kError.
int Fail(const QString& text);

void Out(const QString& text);
// A line of progress, redrawn in place, on a terminal only; Progress({}) clears it.
void Progress(const QString& text);

// What a sweep from the command line works with: the data folder's scanner settings and SMB login, and this
// machine's services with that login. None, with the reason in `error`, when the machine has no network address.
struct CommandNetwork
{
    Settings settings;
    NetworkServices services;
};
std::optional<CommandNetwork> OpenNetwork(const QString& dataDir, QString* error);
// This machine's services, SMB with the login of `settings`.
NetworkServices ServicesWithLogin(const Settings& settings);

// Where echoes are TCP connects: the notice on standard error, and the smaller batch they need.
void ApplyEchoNotice(HostNetwork& network, ScanOptions* options);

// JSON and CSV text of one value, as the outputs write them.
QString CsvField(const QString& text);

} // namespace cli
