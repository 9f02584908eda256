#pragma once

// The scan tests' network, and a tree read as its shape.

#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "discovery/shareaccess.h"
#include "support/fakeftp.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QStringList>

namespace scantest {

using namespace Qt::StringLiterals;
using namespace testsupport;

inline quint32 Ip(const char* text)
{
    return AddressFromText(QString::fromLatin1(text)).value();
}

// A tree as indented lines: "text" at level 0, "  text" one level deeper, and so on.
inline QStringList Shape(const TreeNodes& nodes, int level = 0)
{
    QStringList lines;
    for (const TreeNode& node : nodes) {
        lines.append(QString(2 * level, u' ') + node.text);
        lines.append(Shape(node.children, level + 1));
    }
    return lines;
}

// srv 10.0.0.2: shares in server order with the ones the filter drops; folders with a hidden and a system one;
// an FTP root with two folders and a file.
struct Lan
{
    FakeNetwork network;
    FakeShares shares;
    FakeFtp ftp;
    ScanServices services{network, shares, ftp};

    Lan()
    {
        network.Answers({u"10.0.0.2"_s}).Named(u"10.0.0.2"_s, u"FILESRV"_s);
        shares
            .Shares(u"10.0.0.2"_s, {{u"ADMIN$"_s, kShareSpecial},
                                    {u"Public"_s, kShareDisk},
                                    {u"HP"_s, kSharePrintQueue},
                                    {u"IPC$"_s, kShareIpc},
                                    {u"Backup$"_s, kShareDisk},
                                    {u"CDROM"_s, kShareDevice},
                                    {u"Music"_s, kShareDisk}})
            .Folder(u"\\\\10.0.0.2\\Public\\"_s,
                    {ShareFile(u"readme.txt"_s), ShareFolder(u"a"_s), ShareFolder(u"Hidden"_s).Hidden(),
                     ShareFolder(u"Sys"_s).System(), ShareFolder(u"c"_s)})
            .Folder(u"\\\\10.0.0.2\\Public\\a\\"_s, {ShareFolder(u"b"_s)})
            .Folder(u"\\\\10.0.0.2\\Public\\Hidden\\"_s, {ShareFolder(u"never"_s)})
            .Folder(u"\\\\10.0.0.2\\Music\\"_s, {ShareFolder(u" Intro"_s)});
        ftp.Server(u"10.0.0.2"_s)
            .Folder(u"/"_s, {FtpFolder(u"pub"_s), FtpFile(u"readme.txt"_s), FtpFolder(u"incoming"_s)})
            .Folder(u"/pub/"_s, {FtpFolder(u"a"_s), FtpFolder(u"c"_s)})
            .Folder(u"/pub/a/"_s, {FtpFolder(u"b"_s)});
    }
};

} // namespace scantest
