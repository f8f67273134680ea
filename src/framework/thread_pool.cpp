/*
 * Worker threads take jobs from the front of one queue, with a mutex guarding the queue and the
 * stop flag. Destroying the pool lets the workers finish the queued jobs, then joins them.
 */
#include "thread_pool.hpp"

#include <pthread.h>

#include <cstdio>

namespace tavelmo {

ThreadPool::ThreadPool(std::string name, unsigned threads) : m_name(std::move(name)) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        m_threads.emplace_back([this] {
            // Linux allows 15 characters and a terminating null; a longer name would be rejected,
            // so it is cut.
            pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
            work();
        });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread.join();
}

void ThreadPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Empty here means stopping, since the wait ends only for a job or a stop.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // An exception leaving the thread's function would end the program.
        try {
            job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[framework] %s job failed: %s\n", m_name.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "[framework] %s job failed\n", m_name.c_str());
        }
    }
}

}  // namespace tavelmo
