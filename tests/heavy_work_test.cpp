/*
 * Twelve threads each hold a HeavyWorkTurn for 30 ms while counting how many hold one at the same
 * time. The test checks that every thread finishes, that the peak never exceeds HEAVY_WORK_AT_ONCE
 * and that at least two threads ran together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/http/heavy_work.h"

namespace orindel {
namespace {

TEST(HeavyWork, OnlyAFewTurnsAtOnceAndEveryOneComes) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 12; ++i)
        workers.emplace_back([&] {
            HeavyWorkTurn turn;
            int now = ++running;
            int seen = most.load();
            // The loop raises most to now only if now is larger; a failed exchange reloads seen,
            // so the loop ends once most is at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --running;
            ++finished;
        });
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(finished.load(), 12);
    EXPECT_LE(most.load(), HEAVY_WORK_AT_ONCE);
    EXPECT_GE(most.load(), 2);
}

}  // namespace
}  // namespace orindel
