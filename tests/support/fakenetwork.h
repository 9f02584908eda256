#pragma once

// The hosts of a test as a HostNetwork: which addresses answer the echo, their names, the machine's own address; and
// a record of what was asked. Scans call it from several worker threads at once, so everything is behind a mutex.
//
//     FakeNetwork network;
//     network.Answers({u"10.0.0.2"_s}).Named(u"10.0.0.2"_s, u"FILESRV"_s).SetLocalAddress(u"10.0.0.99"_s);

#include "discovery/addresses.h"
#include "discovery/hostnetwork.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class FakeNetwork : public HostNetwork
{
public:
    // --- What the network is like (address texts such as "10.0.0.2") ---

    // Exactly these hosts answer the echo from now on.
    FakeNetwork& Answers(const QStringList& addresses)
    {
        QMutexLocker lock(&mutex_);
        answerAll_ = false;
        alive_.clear();
        for (const QString& text : addresses)
            alive_.insert(Address(text));
        return *this;
    }
    FakeNetwork& AnswersEveryHost()
    {
        QMutexLocker lock(&mutex_);
        answerAll_ = true;
        return *this;
    }
    FakeNetwork& StopsAnswering(const QString& address)
    {
        QMutexLocker lock(&mutex_);
        alive_.remove(Address(address));
        return *this;
    }
    // The name reverse look-ups give for an address.
    FakeNetwork& Named(const QString& address, const QString& name)
    {
        QMutexLocker lock(&mutex_);
        names_.insert(Address(address), name);
        return *this;
    }
    FakeNetwork& ForgetsNames()
    {
        QMutexLocker lock(&mutex_);
        names_.clear();
        return *this;
    }
    // The address a host name resolves to.
    FakeNetwork& Resolves(const QString& name, const QString& address)
    {
        QMutexLocker lock(&mutex_);
        resolves_.insert(name, Address(address));
        return *this;
    }
    // Empty: the machine has no address.
    FakeNetwork& SetLocalAddress(const QString& address)
    {
        QMutexLocker lock(&mutex_);
        local_ = address;
        return *this;
    }
    FakeNetwork& SetEchoNotice(const QString& notice)
    {
        QMutexLocker lock(&mutex_);
        notice_ = notice;
        return *this;
    }

    // --- Hooks, run on the calling thread outside the lock, to act at that very moment ---

    // Before a single echo is answered (also each one of a batch), after it was recorded.
    FakeNetwork& OnEcho(std::function<void(quint32)> hook)
    {
        QMutexLocker lock(&mutex_);
        onEcho_ = std::move(hook);
        return *this;
    }
    // Before a batch of echoes is answered.
    FakeNetwork& OnEchoMany(std::function<void(const std::vector<quint32>&)> hook)
    {
        QMutexLocker lock(&mutex_);
        onEchoMany_ = std::move(hook);
        return *this;
    }
    // Before a reverse look-up is answered.
    FakeNetwork& OnReverseName(std::function<void(quint32)> hook)
    {
        QMutexLocker lock(&mutex_);
        onReverse_ = std::move(hook);
        return *this;
    }

    // --- What was asked ---

    // Every single echo (also those of a batch), with its time-out, in order.
    QList<std::pair<quint32, int>> Echoes() const
    {
        QMutexLocker lock(&mutex_);
        return echoes_;
    }
    // The hosts echoed, as address texts, in order.
    QStringList Echoed() const
    {
        QStringList texts;
        for (const auto& [address, timeout] : Echoes())
            texts.append(AddressToText(address));
        return texts;
    }
    // Every EchoMany call: the addresses and the time-out.
    std::vector<std::vector<quint32>> Batches() const
    {
        QMutexLocker lock(&mutex_);
        return batches_;
    }
    std::vector<int> BatchTimeouts() const
    {
        QMutexLocker lock(&mutex_);
        return batchTimeouts_;
    }
    QStringList Resolved() const
    {
        QMutexLocker lock(&mutex_);
        return resolved_;
    }
    QList<quint32> Reversed() const
    {
        QMutexLocker lock(&mutex_);
        return reversed_;
    }
    void ClearRecords()
    {
        QMutexLocker lock(&mutex_);
        echoes_.clear();
        batches_.clear();
        batchTimeouts_.clear();
        resolved_.clear();
        reversed_.clear();
    }

    // --- HostNetwork ---

    bool Echo(quint32 address, int timeoutMs) override
    {
        std::function<void(quint32)> hook;
        {
            QMutexLocker lock(&mutex_);
            echoes_.append({address, timeoutMs});
            hook = onEcho_;
        }
        if (hook)
            hook(address);
        QMutexLocker lock(&mutex_);
        return answerAll_ || alive_.contains(address);
    }
    // The batch is recorded, then answered one echo after another by the interface's own way.
    std::vector<bool> EchoMany(const std::vector<quint32>& addresses, int timeoutMs) override
    {
        std::function<void(const std::vector<quint32>&)> hook;
        {
            QMutexLocker lock(&mutex_);
            batches_.push_back(addresses);
            batchTimeouts_.push_back(timeoutMs);
            hook = onEchoMany_;
        }
        if (hook)
            hook(addresses);
        return HostNetwork::EchoMany(addresses, timeoutMs);
    }
    QString EchoNotice() override
    {
        QMutexLocker lock(&mutex_);
        return notice_;
    }
    std::optional<quint32> ResolveName(const QString& name) override
    {
        QMutexLocker lock(&mutex_);
        resolved_.append(name);
        const auto it = resolves_.constFind(name);
        if (it == resolves_.cend())
            return std::nullopt;
        return *it;
    }
    QString ReverseName(quint32 address) override
    {
        std::function<void(quint32)> hook;
        {
            QMutexLocker lock(&mutex_);
            reversed_.append(address);
            hook = onReverse_;
        }
        if (hook)
            hook(address);
        QMutexLocker lock(&mutex_);
        return names_.value(address);
    }
    QString LocalAddress() override
    {
        QMutexLocker lock(&mutex_);
        return local_;
    }

private:
    static quint32 Address(const QString& text) { return AddressFromText(text).value_or(0); }

    mutable QMutex mutex_;
    bool answerAll_ = false;
    QSet<quint32> alive_;
    QHash<quint32, QString> names_;
    QHash<QString, quint32> resolves_;
    QString local_ = QStringLiteral("192.168.0.5");
    QString notice_;
    std::function<void(quint32)> onEcho_;
    std::function<void(const std::vector<quint32>&)> onEchoMany_;
    std::function<void(quint32)> onReverse_;

    QList<std::pair<quint32, int>> echoes_;
    std::vector<std::vector<quint32>> batches_;
    std::vector<int> batchTimeouts_;
    QStringList resolved_;
    QList<quint32> reversed_;
};

} // namespace testsupport
