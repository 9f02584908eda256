#pragma once

#include "platform/deadlines.h"

#include <QString>
#include <optional>

// How long a NetBIOS query waits for its answers.
inline constexpr int NetBiosTimeoutMs = deadlines::kNetBiosMs;

// The address number of a NetBIOS name: a name query broadcast to the subnet of every up interface. The first
// positive answer wins; no value when none comes within the time-out or the name cannot be a NetBIOS name.
std::optional<quint32> NetBiosNameQuery(const QString& name, int timeoutMs = NetBiosTimeoutMs);

// The machine name of an address by a node status query sent to it; empty when it has none, does not answer within
// the time-out or reports that nothing listens on the port.
QString NetBiosNodeStatus(quint32 address, int timeoutMs = NetBiosTimeoutMs);
