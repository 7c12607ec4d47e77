/*
 * Stands in for the dialogs, clock and timer of the program, so that a test runs without waiting
 * for a person. Questions and folder requests are recorded, then answered from a queue the test
 * fills beforehand.
 */
#include "fakes.h"

namespace rentora::testing {

std::vector<std::string> recordingmsg::texts() const {
    std::vector<std::string> out;
    for (const auto& [text, kind] : shown) out.push_back(text);
    return out;
}

bool recordingmsg::ask(const std::string& text) {
    asked.push_back(text);
    // An empty queue falls back to the standing answer.
    if (answers.empty()) return yes;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string fixedclock::shortdate(const std::string& iso) const {
    // 2026-12-22 -> 2026/12/22
    std::string out = iso;
    for (char& c : out) {
        if (c == '-') c = '/';
    }
    return out;
}

std::optional<std::string> scriptedfolders::pick(const std::string& title) {
    titles.push_back(title);
    // Running out of answers counts as a cancelled choice.
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
}

// Keeps the callback without calling it; a second start replaces the first.
void manualticker::start(int interval_ms, std::function<void()> tick) {
    interval = interval_ms;
    tick_ = std::move(tick);
    running = true;
}

}  // namespace rentora::testing
