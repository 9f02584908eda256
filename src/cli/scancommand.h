#pragma once

#include "app/treefile.h"

#include <QString>
#include <QStringList>

// `ostrilo scan RANGE [--no-names] [--no-shares] [--no-ftp] [--json|--csv] [--save]`: the discovery scan, its
// tree on standard output.
int RunScanCommand(const QStringList& arguments);

// The outputs of a scan's hosts (each a host node as the scan builds it: "address - name", its shares, then
// "ftp://" with its folders).
QString ScanTreeText(const TreeNodes& hosts);
QString ScanTreeJson(const TreeNodes& hosts);
QString ScanTreeCsv(const TreeNodes& hosts);
