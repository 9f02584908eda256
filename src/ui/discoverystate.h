#pragma once

#include "discovery/ranges.h"
#include "discovery/scan.h"
#include "monitor/networkservices.h"

#include <QObject>
#include <memory>

// What the Scanner tab and the Find folders page keep: the range list and the discovery scan with the services it
// was made with. A child of the window; the session is declared last, so its run has ended (its threads joined)
// before the services it uses are released.
class DiscoveryState : public QObject
{
public:
    DiscoveryState(const QString& dataDir, QObject* parent) : QObject(parent), ranges(dataDir) {}

    RangeList ranges;
    NetworkServices services;
    std::unique_ptr<ScanSession> session;
};
