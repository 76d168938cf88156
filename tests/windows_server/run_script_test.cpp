// The script runner of the Windows server under Wine: the command line that
// it gives cmd.exe ("cmd.exe /c start cmd /k NAME", in the script's folder)
// is really run by Wine's cmd.exe, which opens a new console whose cmd runs
// the batch file. Each batch file writes a file in its working folder and
// ends its console with "exit", so that nothing is left running.
//
// Names that must stay quoted on the second cmd's line (a blank, "&",
// parentheses, "^", a variable such as %CD%) are left out: Wine's "start" is
// a program of its own (start.exe) that splits what follows the program's
// name into arguments and passes them on without their quotes, so
// "start cmd /k ""two words.bat""" reaches the new cmd as
// "/k two words.bat", and a name "a&mkdir x&b.bat" runs "mkdir x". The
// start command built into Windows's cmd.exe passes that text on as it is;
// the line itself is checked by the launch command tests.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/api_calls.h"
#include "support/temp_dir.h"
#include "windows_server/line_ends.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string BATCH_FILE = "@echo ran> ran.txt\r\n@exit\r\n";

class WindowsServerRunScript : public test::WindowsServerSuite {
protected:
    static httplib::Result run_script(const fs::path& script) {
        httplib::Client client = workspace().client();
        return test::post_json(client, "/api/file/run-terminal", {{"filepath", test::windows_path(script)}});
    }
};

// Waits for `file` to hold `content`; the bound only ends a hang (a console
// that never ran the script stays open).
bool appears_with(const fs::path& file, const std::string& content) {
    for (auto give_up = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < give_up;
         std::this_thread::sleep_for(50ms))
        if (test::read_file(file) == content) return true;
    return false;
}

TEST_F(WindowsServerRunScript, CmdRunsTheBatchFileInItsFolder) {
    // Quoted on the line when not plain, but Wine's start.exe passes them on.
    const std::string names[] = {"build.bat", "BUILD.CMD", "100%.bat", "it's.bat",
                                 "wow!.bat",  "-dash.bat", "日本語.bat"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path folder = workspace().base() / ("in " + name);
        test::write_file(folder / name, BATCH_FILE);
        EXPECT_TRUE(test::is_success(run_script(folder / name)));
        EXPECT_TRUE(appears_with(folder / "ran.txt", "ran\r\n")) << "the batch file did not run in its folder";
    }
    EXPECT_FALSE(workspace().error_log_exists()) << workspace().error_log();
}

TEST_F(WindowsServerRunScript, AnExtensionOutOfTheTableIsRefused) {
    const fs::path script = workspace().base() / "scripts/notes.txt";
    test::write_file(script, BATCH_FILE);
    EXPECT_TRUE(test::is_error(run_script(script), 500, "実行失敗: 非対応の拡張子です。"));
    // The log names the path in the system's own form.
    const std::string log = workspace().error_log();
    EXPECT_NE(log.find("[ERROR] スクリプト実行失敗 (" + test::windows_path(script) + "): 非対応の拡張子です。\r\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(test::has_only_crlf_line_ends(log));
}

}  // namespace
}  // namespace orindel
