#pragma once

#include "engine/platform/ShareSheet.h"

#include <vector>

namespace engine {

// Test stand-in: installs itself while it lives and records every share request.
class ShareRecorder : public ShareSheet {
public:
    ShareRecorder() : previous(ShareSheet::Install(this)) {}
    ~ShareRecorder() override { ShareSheet::Install(previous); }
    ShareRecorder(const ShareRecorder&) = delete;
    ShareRecorder& operator=(const ShareRecorder&) = delete;

    const std::vector<ShareRequest>& Requests() const { return requests; }

protected:
    bool Present(const ShareRequest& request) override {
        requests.push_back(request);
        return true;
    }

private:
    ShareSheet* previous;
    std::vector<ShareRequest> requests;
};

} // namespace engine
