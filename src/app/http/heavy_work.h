#pragma once
// Work that reads whole folder trees (search, export, gathering a folder for
// a review) runs only a few at a time: the disk and the cores are shared, and
// light requests (settings, listing, loading a file) must stay quick while
// many searches wait. A waiting request holds its worker, which the pool
// is sized for.
#include <semaphore>

namespace orindel {

inline constexpr int HEAVY_WORK_AT_ONCE = 3;

// Holds one of the few places while it lives.
class HeavyWorkTurn {
public:
    HeavyWorkTurn() { places().acquire(); }
    ~HeavyWorkTurn() { places().release(); }
    HeavyWorkTurn(const HeavyWorkTurn&) = delete;
    HeavyWorkTurn& operator=(const HeavyWorkTurn&) = delete;

private:
    static std::counting_semaphore<>& places() {
        static std::counting_semaphore<> shared(HEAVY_WORK_AT_ONCE);
        return shared;
    }
};

}  // namespace orindel
