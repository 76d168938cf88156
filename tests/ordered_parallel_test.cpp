/*
 * Tests OrderedParallel, which runs a job on each pushed item across worker threads and hands each
 * result to a taker in push order. A window limits how far pushing may run ahead of taking. Once
 * the taker answers false, push answers false. A job's exception ends the run and comes out of
 * push or finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/services/search/ordered_parallel.h"

namespace orindel {
namespace {

// Work that finishes out of order: later items are often done first.
int slow_double(const int& item, std::size_t) {
    // The delay differs from item to item, up to 300 microseconds, so with several workers later
    // items often finish first.
    std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 300));
    return item * 2;
}

TEST(OrderedParallel, TakesResultsInTheOrderOfTheItems) {
    for (std::size_t workers : {1, 3}) {
        std::vector<int> taken;
        OrderedParallel<int, int> run(workers, 8, slow_double, [&](const int& item, int& result) {
            EXPECT_EQ(result, item * 2);
            taken.push_back(item);
            return true;
        });
        // Once finish returns, all 500 results must have been taken in order, with one worker and
        // with three.
        for (int i = 0; i < 500; ++i) ASSERT_TRUE(run.push(i));
        run.finish();
        std::vector<int> expected(500);
        for (int i = 0; i < 500; ++i) expected[i] = i;
        EXPECT_EQ(taken, expected) << workers << " workers";
    }
}

TEST(OrderedParallel, StopsTakingWhenToldAndKeepsTheWindow) {
    std::atomic<int> started{0};
    std::vector<int> taken;
    OrderedParallel<int, int> run(
        2, 4,
        [&](const int& item, std::size_t worker) {
            ++started;
            return slow_double(item, worker);
        },
        [&](const int& item, int&) {
            taken.push_back(item);
            // Taking stops after item 9. Pushes beyond the window of 4 then fail, which bounds
            // both the pushed count and the jobs started.
            return item < 9;
        });
    int pushed = 0;
    while (pushed < 1000 && run.push(pushed)) ++pushed;
    run.finish();
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_LE(pushed, 9 + 4);           // the producer never ran more than the window ahead
    EXPECT_LE(started.load(), 9 + 4 + 1);
}

TEST(OrderedParallel, AFailedJobEndsTheRunWithItsException) {
    std::vector<int> taken;
    OrderedParallel<int, int> run(
        2, 4,
        [](const int& item, std::size_t) {
            if (item == 5) throw std::runtime_error("job 5 failed");
            return item;
        },
        [&](const int& item, int&) {
            taken.push_back(item);
            return true;
        });
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i) run.push(i);
            run.finish();
        },
        std::runtime_error);
    // Item 5 throws, so at most items 0 to 4 can have been taken.
    EXPECT_LE(taken.size(), 5u);
}

}  // namespace
}  // namespace orindel
