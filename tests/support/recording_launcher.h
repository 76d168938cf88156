#pragma once
// A process launcher that starts nothing: it records every program it is
// asked to run or start and answers runs with a set result. Install it with
// ScopedProcessLauncher for the length of a test.
#include <vector>

#include "app/platform/process.h"

namespace orindel::test {

struct RecordingLauncher : ProcessLauncher {
    ProcessSpec seen;                 // the last run or start
    std::vector<ProcessSpec> starts;  // every start, in order
    ProcessResult answer;             // what every run returns

    ProcessResult run(const ProcessSpec& spec) override {
        seen = spec;
        return answer;
    }
    void start(const ProcessSpec& spec) override {
        seen = spec;
        starts.push_back(spec);
    }
};

}  // namespace orindel::test
