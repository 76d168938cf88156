#pragma once
// Runs a job for each item of a sequence on a few worker threads while the
// calling thread goes on producing items, and hands the results back to the
// calling thread in the order the items were produced.
//
// The text search reads and searches files this way: the walk decides the
// order of the results, but the files themselves can be read side by side.
// At most `window` items wait for their turn, so a walk never runs far ahead
// of the results that have been taken, and memory stays bounded.
//
// `work(item, worker)` runs on worker thread `worker` (0 to workers - 1), so
// that each worker can keep buffers of its own; it must not touch what other
// workers touch. `take(item, result)` runs on the calling thread, in order;
// once it answers false no further result is taken, the workers finish the
// jobs in hand and stop. An exception escaping `work` ends the run and is
// thrown again by push() or finish().
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orindel {

template <typename Item, typename Result>
class OrderedParallel {
public:
    using Work = std::function<Result(const Item&, std::size_t worker)>;
    using Take = std::function<bool(const Item&, Result&)>;

    OrderedParallel(std::size_t workers, std::size_t window, Work work, Take take)
        : window_(window), work_(std::move(work)), take_(std::move(take)) {
        for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { run_worker(i); });
    }

    ~OrderedParallel() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    OrderedParallel(const OrderedParallel&) = delete;
    OrderedParallel& operator=(const OrderedParallel&) = delete;

    // Adds an item and takes the results that are ready, first waiting while
    // the window is full. Answers false once taking has stopped.
    bool push(Item item) {
        std::unique_lock lock(mutex_);
        if (stopped_) return rethrow_or(false);
        slots_.push_back(Slot{std::move(item), std::nullopt});
        changed_.notify_all();
        return take_ready(lock, false);
    }

    // No more items: takes every remaining result in order.
    void finish() {
        std::unique_lock lock(mutex_);
        closed_ = true;
        changed_.notify_all();
        take_ready(lock, true);
    }

private:
    struct Slot {
        Item item;
        std::optional<Result> result;
    };

    bool rethrow_or(bool answer) {
        if (failure_) std::rethrow_exception(failure_);
        return answer;
    }

    bool take_ready(std::unique_lock<std::mutex>& lock, bool all) {
        while (!slots_.empty() && !stopped_) {
            if (!slots_.front().result) {
                if (!all && slots_.size() < window_) break;
                changed_.wait(lock, [&] { return slots_.front().result || stopped_; });
                if (stopped_) break;
            }
            Slot slot = std::move(slots_.front());
            slots_.pop_front();
            ++first_index_;
            lock.unlock();
            bool go_on = take_(slot.item, *slot.result);
            lock.lock();
            if (!go_on) {
                stopped_ = true;
                changed_.notify_all();
            }
        }
        return rethrow_or(!stopped_);
    }

    void run_worker(std::size_t worker) {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopped_ || closed_ || next_claim_ < first_index_ + slots_.size(); });
            if (stopped_ || next_claim_ >= first_index_ + slots_.size()) return;
            // A slot is removed only after its result is in, so the reference
            // stays valid (a deque keeps references on push_back/pop_front).
            Slot& slot = slots_[next_claim_++ - first_index_];
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(work_(slot.item, worker));
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure) {
                failure_ = failure;
                stopped_ = true;
            } else {
                slot.result = std::move(result);
            }
            changed_.notify_all();
        }
    }

    const std::size_t window_;
    Work work_;
    Take take_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Slot> slots_;
    std::size_t first_index_ = 0;  // the index of slots_.front() in the whole sequence
    std::size_t next_claim_ = 0;   // the next index a worker takes on
    bool closed_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace orindel
