#pragma once

#include <string>
#include <vector>

#include "data/nameindex.h"

namespace rentora {

class fileengine;

// The file's index of names, in the file's own tables (index.h), read and
// kept through the connection it belongs to.
class fileindex final : public nameindex {
public:
    explicit fileindex(fileengine& file) : file_(file) {}
    std::vector<find::pick> picks(const std::string& column, const std::string& text) override;
    void rebuild(const find::rebuildprogress& progress = {}) override;
    find::indexneed need() override;
    long catch_up(const find::rebuildprogress& progress = {}) override;
    // Another version than the program's: the start-up check builds it anew.
    bool mark_broken() override;

private:
    fileengine& file_;
};

}  // namespace rentora
