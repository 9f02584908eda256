#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A UNC path ("\\host\share\dir\") split into its host and the names below it. "/" separates like "\", as on
// Windows; runs of separators count as one. `trailingSeparator` keeps whether the text ended with one.
struct UncParts
{
    QString host;
    QStringList names; // share first, then folders and file
    bool trailingSeparator = false;
};

// No value for a text that is not a UNC path: no leading "\\", an empty host, or a "." or ".." name (which
// would let a path reach outside the share it names).
std::optional<UncParts> SplitUnc(const QString& unc);

// "\\host\share\dir\" -> "smb://host/share/dir/": every name percent-encoded as UTF-8, so blanks, accents,
// "#", "%" and "?" reach libsmbclient and the file manager as the same name. No value for an invalid UNC path.
std::optional<QString> UncToSmbUrl(const QString& unc);

// "smb://host/share/dir/" -> "\\host\share\dir\". No value when the URL is not smb:// or a decoded name holds
// "\" or "/" or is "." or ".." (it would not name the same entry as a UNC path).
std::optional<QString> SmbUrlToUnc(const QString& url);

// A folder path with the name of one of its entries: folder + name, with a "\" between when needed.
QString JoinUnc(const QString& folder, const QString& name);

// The last name of a UNC path (a file's name), the text after its last "\".
QString UncLastName(const QString& unc);

// Whether a name that came from a server can stand as one entry of a folder: not empty, not "." or "..", and
// free of "\", "/" and NUL. Entries that fail this are passed over by the walks.
bool IsPlainEntryName(const QString& name);

// A name from a server as one line: CR and LF become the visible symbols U+240D and U+240A, so a name can never
// split a line of a text file later.
QString NameFromServer(QString name);

// A local file name made from a name that came from the network: "/" and NUL become "_", "." and ".." and the
// empty name become "_", so the name always stays one entry inside the folder it is put into.
QString SafeLocalFileName(const QString& remoteName);

// The path of `remoteName` inside the local folder `folder`; never outside it.
QString LocalPathInFolder(const QString& folder, const QString& remoteName);
