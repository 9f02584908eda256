#pragma once

#include "discovery/scan.h"
#include "monitor/networkservices.h"

#include <QObject>
#include <memory>

// What the Find folders page keeps: the discovery scan with the services it was made with. A child of the window;
// the session is declared last, so its run has ended (its threads joined) before the services it uses are
// released.
class DiscoveryState : public QObject
{
public:
    explicit DiscoveryState(QObject* parent) : QObject(parent) {}

    NetworkServices services;
    std::unique_ptr<ScanSession> session;
};
