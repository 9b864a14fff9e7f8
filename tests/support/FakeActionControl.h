#pragma once
// A window's action as the presenters see it, in memory: caption, enabled
// state, tag and handler, with a count of the handler's runs. trigger()
// behaves as the platform's action does: nothing while disabled.

#include <string>

#include "DeviceLibrary/Presenters/ActionControl.h"

namespace kvtest {

class FakeActionControl : public IActionControl {
public:
    void setEnabled(bool e) override { enabled = e; }
    bool isEnabled() const override { return enabled; }
    void setCaption(const std::string& c) override { text = c; }
    std::string caption() const override { return text; }
    void setTag(int t) override { tagValue = t; }
    int tag() const override { return tagValue; }
    void setHandler(THandler h) override { handler = std::move(h); }
    void trigger() override {
        if (enabled && handler) {
            ++runs;
            handler();
        }
    }

    bool enabled = true;
    std::string text;
    int tagValue = 0;
    THandler handler;
    int runs = 0;
};

} // namespace kvtest
