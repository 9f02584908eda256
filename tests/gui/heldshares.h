#pragma once

// The real shares of the test network with one listing held: a long walk the test can hold.

#include "platform/smbaccess.h"
#include "support/fakeshares.h"

#include <memory>

// This machine's shares, except that the listing of `holdAt` waits at ListingGate() until the test opens it. The
// real shares live as long as the fake in front of them.
inline std::shared_ptr<testsupport::FakeShares> HeldRealShares(const QString& holdAt)
{
    struct Both
    {
        SmbShareAccess real;
        testsupport::FakeShares held;
    };
    auto both = std::make_shared<Both>();
    both->held.PassesTo(both->real).HoldsListingOf(holdAt);
    return {both, &both->held};
}
