#pragma once

// The default bounds of network operations, in one place (the README lists them). Each bounds an operation as a
// whole, so a server that answers just often enough to keep a per-read time-out alive still cannot hold it.
namespace deadlines {

inline constexpr int kConnectMs = 10000;  // a connection (FTP control or data connection)
inline constexpr int kReplyMs = 20000;    // one reply to one command
inline constexpr int kListingMs = 60000;  // one folder listing, from entering the folder to its final reply
inline constexpr int kStallMs = 30000;    // a download that moves less than kStallBytes in this time has stalled
inline constexpr int kStallBytes = 4096;  // ... so a slow but moving one goes on, a dripping one ends
inline constexpr int kNetBiosMs = 1000;   // a NetBIOS name query or node status, answers included
inline constexpr int kStopPollMs = 100;   // how often a waiting step looks whether it was stopped
inline constexpr int kExitGraceMs = 1000; // at the program's end, what its threads get to stop by themselves
inline constexpr int kExitMs = 2500;      // ... and when the process ends whatever still waits

} // namespace deadlines
