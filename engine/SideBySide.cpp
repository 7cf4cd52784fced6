/*
 * Shares numbered steps among threads through one atomic counter; the calling thread works too,
 * and errors wait in a slot per step until every thread is joined.
 */
#include "SideBySide.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

void RunSideBySide(std::size_t Count, unsigned Threads, const std::function<void(std::size_t)>& Step) {
    std::vector<std::exception_ptr> errors(Count);
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t index; (index = next++) < Count;) {
            try {
                Step(index);
            } catch (...) {
                // No lock is needed: each index is handed out once, so no two threads share a
                // slot.
                errors[index] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    // The calling thread counts as one: 3 steps on 8 threads start 2 others, and no steps start
    // none.
    const std::size_t others = std::min<std::size_t>(Count, std::max(Threads, 1u)) - (Count > 0);
    try {
        for (std::size_t i = 0; i < others; ++i)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: those started and this one take the steps between them.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}
