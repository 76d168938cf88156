#include <gtest/gtest.h>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

// Without a display no window can be made: the program writes the crash
// entry and still ends with exit code 0.
TEST(Window, NoDisplayWritesTheCrashEntryAndExitsZero) {
    test::TempDir dir;
    test::RunResult result = test::run_to_end(ORINDEL_DESKTOP_EXE, {}, dir.path(),
                                              {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string log = test::read_file(dir / "error.log");
    EXPECT_NE(log.find(" [ERROR] WebView Crash:\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("\n\n")) << log;
}

}  // namespace
}  // namespace orindel
