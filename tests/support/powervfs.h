#pragma once

#include <functional>

#include "shimvfs.h"

namespace rentora::testing {

class powerdisc;

// A VFS over the default one that tells a powerdisc every write, truncation,
// sync and removal the engine makes, and the folder syncs it makes itself
// (the unix VFS syncs a journal's folder at the journal's first sync). It is
// the default VFS while it lives.
class powervfs {
public:
    explicit powervfs(powerdisc* disc = nullptr);
    powervfs(const powervfs&) = delete;
    powervfs& operator=(const powervfs&) = delete;

    // Called on the engine's thread after each lock request with the level
    // asked for and the result, so that a test can see a connection wait.
    std::function<void(int level, int rc)> onlock;

    powerdisc* disc() const { return disc_; }

private:
    powerdisc* disc_;
    shimvfs shim_;
};

}  // namespace rentora::testing
