#pragma once

#include <QMap>
#include <QSet>
#include <QString>

// What the user decided about SMTP servers, per server and port: the SHA-256 fingerprint of a certificate trusted
// although it does not verify, and whether the login may go out without encryption. Kept in "ostrilo.trust"
// (UTF-8, one line per decision, "host:port" then the fingerprint or "allow-plain-login"; lines starting with "#"
// are comments), owner-only and without any password.
class SmtpTrust
{
public:
    static inline const QString FileName = QStringLiteral("ostrilo.trust");

    // The key of a server and port: the host as typed, trimmed and in lower case (names are not case-sensitive).
    static QString Key(const QString& host, int port);

    // Empty when no certificate is trusted there.
    QString TrustedFingerprint(const QString& host, int port) const;
    void SetTrustedFingerprint(const QString& host, int port, const QString& fingerprint);
    bool PlainLoginAllowed(const QString& host, int port) const;
    void SetPlainLoginAllowed(const QString& host, int port, bool allowed);

    // Lines that cannot be read are skipped; `problem` names the first one.
    static SmtpTrust Parse(const QByteArray& bytes, QString* problem = nullptr);
    QByteArray Format() const;

    // A missing file is an empty store.
    bool Load(const QString& dataDir, QString* error = nullptr);
    bool Save(const QString& dataDir, QString* error = nullptr) const;

    bool operator==(const SmtpTrust&) const = default;

private:
    QMap<QString, QString> m_fingerprints;
    QSet<QString> m_plainLogin;
};

// A fingerprint as shown and stored: upper-case hex byte pairs joined by ":"; empty when `digest` is empty.
QString FingerprintText(const QByteArray& digest);
