#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace quillory::webservice {

// The server's workers. A held request (the hang and reverse faults) keeps its worker, so a fixed
// pool fills up and nothing else is answered, the control path included; this pool starts a new
// worker whenever a connection arrives and none is idle, up to `maximum`.
class GrowingThreadPool : public httplib::TaskQueue {
public:
    GrowingThreadPool(size_t initial, size_t maximum);
    ~GrowingThreadPool() override;
    GrowingThreadPool(const GrowingThreadPool&) = delete;
    GrowingThreadPool& operator=(const GrowingThreadPool&) = delete;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

    size_t Workers() const;

private:
    void StartWorker();
    void Work();

    const size_t maximum;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    size_t idle = 0;
    bool stopping = false;
};

} // namespace quillory::webservice
