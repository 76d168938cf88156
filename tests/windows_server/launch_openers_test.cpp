// Opening paths and addresses through the Windows server under Wine: the
// shell's default action (ShellExecuteExW) of open-explorer and open-browser,
// and the paint tool beside the program, started directly.
//
// A fresh Wine prefix associates next to nothing with a file, so the targets
// here are programs, whose default action is to run them: a stand-in at a
// path with a hostile name records that it was the one started. Addresses
// go to Wine's winebrowser, which hands them to the desktop's opener on the
// Linux side, a recording xdg-open here; the addresses are ones that
// winebrowser passes on as they are (it writes a blank or "^" in its own
// escaped form). What Windows itself associates with a folder (Explorer) or
// a document is not shown: Wine opens a folder with its own explorer.exe,
// which no stand-in can replace and which stays running. That every target
// goes to the default action unchanged is pinned down by
// launch_commands_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/api_calls.h"
#include "support/workspace_server.h"
#include "windows_server/stand_ins.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::is_error;
using test::is_success;
using test::windows_path;
using test::WindowsStart;
using test::write_file;

// Names a Windows folder or file may have that mean something to a shell.
// The shell expands %NAME% in the file it opens: "%PATH%" names a variable
// that is always set.
const std::vector<std::string> HOSTILE_NAMES = {
    "two words", "a&b", "a^b", "100%", "%PATH%", "(1)", "wow!", "it's", "日本語", "-dash", "a b & (c) ^ 50%",
};

// xdg-open on the Linux side, first on the PATH that Wine's programs search
// for it: each call appends its arguments, one line each.
class RecordingXdgOpen {
public:
    RecordingXdgOpen() {
        write_file(dir_ / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (dir_ / "calls").string() + "'\n");
        fs::permissions(dir_ / "bin/xdg-open", fs::perms::owner_all);
    }
    std::string bin() const { return (dir_ / "bin").string(); }

    // The lines of the calls, once there are `count` of them (waited for up
    // to 30 seconds, which only detects a hang); then forgets them.
    std::vector<std::string> take_lines(std::size_t count) const {
        std::vector<std::string> lines;
        for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);;) {
            lines.clear();
            std::string calls = test::read_file(dir_ / "calls");
            for (std::size_t at = 0, end; (end = calls.find('\n', at)) != std::string::npos; at = end + 1)
                lines.push_back(calls.substr(at, end - at));
            if (lines.size() >= count || std::chrono::steady_clock::now() > give_up) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::error_code ignored;
        fs::remove(dir_ / "calls", ignored);
        return lines;
    }

private:
    test::TempDir dir_;
};

struct Openers {
    test::WindowsStandIns stand_ins;
    RecordingXdgOpen xdg_open;
    test::WorkspaceServer ws{with_xdg_open(test::server_options_with(stand_ins), xdg_open),
                             test::ServerStart::OnFirstUse};

    static test::ServerOptions with_xdg_open(test::ServerOptions options, const RecordingXdgOpen& opener) {
        options.path_prepend = {opener.bin()};
        return options;
    }
};

class WindowsOpeners : public test::StandInSuite<Openers> {
protected:
    static test::WindowsStandIns& stand_ins() { return world().stand_ins; }
    static test::WorkspaceServer& ws() { return world().ws; }
    static fs::path base() { return ws().base(); }

    static httplib::Result open_explorer(const std::string& path) {
        httplib::Client client = ws().client();
        return test::get_query(client, "/api/open-explorer", {{"path", path}});
    }
    static httplib::Result open_browser(const std::string& url_or_path) {
        httplib::Client client = ws().client();
        return test::post_json(client, "/api/file/open-browser", {{"url_or_path", url_or_path}});
    }
    static httplib::Result open_paint(const std::string& filepath) {
        httplib::Client client = ws().client();
        return test::post_json(client, "/api/file/open-paint", {{"filepath", filepath}});
    }

    static bool log_has(const std::string& text) { return ws().error_log().find(text) != std::string::npos; }
};

TEST_F(WindowsOpeners, TheDefaultActionGetsExactlyTheResolvedPath) {
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        const fs::path target = base() / "targets" / name / (name + ".exe");
        stand_ins().place(target);
        struct Case {
            const char* endpoint;
            std::function<httplib::Result()> open;
        } cases[] = {
            {"open-explorer, by a drive path", [&] { return open_explorer(windows_path(target)); }},
            {"open-browser, by a path relative to BASE_DIR",
             [&] { return open_browser("targets/" + name + "/" + name + ".exe"); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.endpoint);
            EXPECT_TRUE(is_success(c.open()));
            EXPECT_EQ(test::only_start_of(stand_ins(), name + ".exe").module, windows_path(target));
            stand_ins().clear();
        }
    }
    EXPECT_TRUE(is_error(open_explorer("targets/missing.exe"), 404, test::PATH_NOT_FOUND));
    EXPECT_TRUE(is_error(open_browser("targets/missing.exe"), 404, test::PATH_NOT_FOUND));
    EXPECT_EQ(stand_ins().all().size(), 0u);
}

TEST_F(WindowsOpeners, AddressesReachTheBrowserUnchanged) {
    // Loopback addresses only: should a real browser ever get one, it goes nowhere.
    for (const std::string address : {"http://127.0.0.1:9/page?a=1&b=2#part", "https://127.0.0.1:9/x/y.html?q=a+b&r=~z",
                                      "http://127.0.0.1:9/日本", "http://127.0.0.1:9/%E6%97%A5%25"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(is_success(open_browser(address)));
        EXPECT_EQ(world().xdg_open.take_lines(1), std::vector<std::string>{address});
    }
    // Letter case counts: "HTTPS" begins a path, and there is none.
    EXPECT_TRUE(is_error(open_browser("HTTPS://127.0.0.1:9/"), 404, test::PATH_NOT_FOUND));
    EXPECT_TRUE(is_success(open_browser("http://127.0.0.1:9/after")));
    EXPECT_EQ(world().xdg_open.take_lines(1), std::vector<std::string>{"http://127.0.0.1:9/after"});
    EXPECT_EQ(stand_ins().all().size(), 0u);
}

TEST_F(WindowsOpeners, AFileNothingIsAssociatedWithAnswers500WithTheSystemsReason) {
    const fs::path file = base() / "unknown" / "notes & more.orindel-unknown";
    write_file(file, "");
    const std::string path = windows_path(file);

    httplib::Result explorer = open_explorer(path);
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->status, 500) << explorer->body;
    const std::string reason = test::json_of(explorer).value("reason", "");
    // Wine and Windows word it differently; both name the file, with no placeholder left.
    EXPECT_TRUE(reason.starts_with("cannot open '" + path + "': ")) << reason;
    EXPECT_GT(reason.size(), ("cannot open '" + path + "': ").size());
    EXPECT_EQ(reason.find("%1"), std::string::npos) << reason;
    EXPECT_TRUE(test::answers(explorer, 500, {{"detail", "エクスプローラーの起動に失敗しました。"}, {"reason", reason}}));
    EXPECT_TRUE(log_has("[ERROR] エクスプローラー起動失敗: " + reason + "\r\n")) << ws().error_log();

    EXPECT_TRUE(test::answers(open_browser(path), 500, {{"detail", "ブラウザ起動失敗: " + reason}}));
    EXPECT_TRUE(log_has("[ERROR] ブラウザ起動失敗 (" + path + "): " + reason + "\r\n")) << ws().error_log();
}

TEST_F(WindowsOpeners, ThePaintToolBesideTheProgramGetsTheFileAsItsOneArgument) {
    const fs::path tool = ws().tool() / "brushwyn.exe";
    const fs::path pictures = base() / "pictures";
    write_file(pictures / "a b.png", "");
    // The path checks first, then the tool's presence; nothing is started.
    EXPECT_TRUE(is_error(open_paint(windows_path(pictures)), 400, test::PATH_NOT_A_FILE));
    EXPECT_TRUE(is_error(open_paint(windows_path(pictures / "missing.png")), 404, test::PATH_NOT_FOUND));
    EXPECT_TRUE(is_error(open_paint(windows_path(pictures / "a b.png")), 404, "brushwyn.exe が同じフォルダにありません。"));

    stand_ins().place(tool);
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        const fs::path file = pictures / name / (name + ".png");
        write_file(file, "");
        EXPECT_TRUE(is_success(open_paint(windows_path(file))));
        WindowsStart start = test::only_start_of(stand_ins(), "brushwyn.exe");
        EXPECT_EQ(start.module, windows_path(tool));
        EXPECT_TRUE(start.command_line.starts_with(windows_path(tool) + " ")) << start.command_line;
        EXPECT_EQ(start.arguments, std::vector<std::string>{windows_path(file)}) << start.command_line;
        EXPECT_EQ(start.working_dir, windows_path(ws().tool()));  // the service's own
        stand_ins().clear();
    }

    // A tool that Windows cannot run: the start fails with the system's
    // reason, which names the tool, with no placeholder left in it.
    write_file(tool, std::string("MZ\x90\0\3\0\0\0", 8));
    httplib::Result answer = open_paint(windows_path(pictures / "a b.png"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500) << answer->body;
    const std::string detail = test::json_of(answer).value("detail", "");
    const std::string start = "起動エラー: cannot start '" + windows_path(tool) + "': ";
    EXPECT_TRUE(detail.starts_with(start)) << detail;
    EXPECT_GT(detail.size(), start.size());
    EXPECT_EQ(detail.find("%1"), std::string::npos) << detail;
    EXPECT_TRUE(log_has("[ERROR] ペイント起動失敗: " + detail.substr(std::string("起動エラー: ").size()) + "\r\n"))
        << ws().error_log();
}

}  // namespace
}  // namespace orindel
