#pragma once

#include <functional>
#include <utility>

#include "shell/ports.h"

namespace rentora::ui {

// A message port that first puts the logic's fields on the widgets, so that a
// message shows over the fields as the logic has just left them (a search
// that found nobody has emptied them, a delete has filled them).
class refreshfirst : public msgport {
public:
    refreshfirst(msgport& inner, std::function<void()> refresh) : inner_(inner), refresh_(std::move(refresh)) {}
    void show(const std::string& text, icon kind) override {
        refresh_();
        inner_.show(text, kind);
    }

private:
    msgport& inner_;
    std::function<void()> refresh_;
};

}  // namespace rentora::ui
