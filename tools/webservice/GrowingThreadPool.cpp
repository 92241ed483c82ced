/*
 * Runs queued jobs on threads that are added as the queue outgrows the idle workers. One mutex
 * guards the queue, the idle count and the stop flag, and shutdown lets the workers empty the
 * queue before it joins them.
 */
#include "tools/webservice/GrowingThreadPool.h"

#include <algorithm>

namespace quillory::webservice {

// At least one worker is allowed, or jobs could wait forever.
GrowingThreadPool::GrowingThreadPool(size_t initial, size_t maximum) : maximum(std::max<size_t>(1, maximum)) {
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < std::min(initial, this->maximum); ++i) {
        StartWorker();
    }
}

GrowingThreadPool::~GrowingThreadPool() {
    shutdown();
}

void GrowingThreadPool::StartWorker() {
    threads.emplace_back([this] { Work(); });
}

void GrowingThreadPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (stopping) {
            return;
        }
        jobs.push_back(std::move(job));
        // Jobs already waiting are counted against the idle workers that will take them.
        if (jobs.size() > idle && threads.size() < maximum) {
            StartWorker();
        }
    }
    wake.notify_one();
}

void GrowingThreadPool::shutdown() {
    {
        std::lock_guard lock(mutex);
        if (stopping && threads.empty()) {
            return;
        }
        stopping = true;
    }
    wake.notify_all();
    // Joined without the lock, which the workers need to finish; `stopping` already keeps enqueue
    // from adding threads.
    for (std::thread& thread : threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    std::lock_guard lock(mutex);
    threads.clear();
}

size_t GrowingThreadPool::Workers() const {
    std::lock_guard lock(mutex);
    return threads.size();
}

void GrowingThreadPool::Work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            ++idle;
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            --idle;
            // An empty queue here means stopping.
            if (jobs.empty()) {
                return;
            }
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}

} // namespace quillory::webservice
