#pragma once

#include "engine/platform/LinkOpener.h"

#include <string>
#include <vector>

namespace engine {

// Test stand-in: installs itself while it lives and records the links that reach the opener
// instead of starting anything.
class LinkRecorder : public LinkOpener {
public:
    LinkRecorder() : previous(LinkOpener::Install(this)) {}
    ~LinkRecorder() override { LinkOpener::Install(previous); }
    LinkRecorder(const LinkRecorder&) = delete;
    LinkRecorder& operator=(const LinkRecorder&) = delete;

    const std::vector<std::string>& Links() const { return links; }
    // What Launch reports, to play a device whose opener fails.
    void SetSucceeds(bool value) { succeeds = value; }

protected:
    bool Launch(const std::string& link) override {
        links.push_back(link);
        return succeeds;
    }

private:
    LinkOpener* previous;
    std::vector<std::string> links;
    bool succeeds = true;
};

} // namespace engine
