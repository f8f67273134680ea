#pragma once
// A fixed set of worker threads taking jobs from one queue. Used for the
// asynchronous commands and, as a second pool, for long blocking work.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavelmo {

class ThreadPool {
public:
    ThreadPool(std::string name, unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void submit(std::function<void()> job);

private:
    void work();

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

}  // namespace tavelmo
