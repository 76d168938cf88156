// The compose command and the terminal window that runs it, per system, as
// pure functions.
#include <gtest/gtest.h>

#include "app/services/docker/compose_terminal.h"

namespace orindel {
namespace {

using Words = std::vector<std::string>;

TEST(ComposeWords, OnlyExactlyUpBringsTheProjectUp) {
    const Words up = {"docker", "compose", "up", "-d"};
    const Words down = {"docker", "compose", "down"};
    struct Case {
        const char* action;
        Words words;
    } cases[] = {
        {"up", up}, {"down", down}, {"UP", down}, {"Up", down}, {"", down}, {" up", down}, {"up -d", down},
    };
    for (const Case& c : cases) EXPECT_EQ(compose_words(c.action), c.words) << "<" << c.action << ">";
}

// A folder with blanks, both quotes and a dollar sign, on each system.
TEST(ComposeActionCommand, TheFolderCanOnlyNameItself) {
    const std::string folder = R"(/home/u/my "app" $HOME it's)";

    LaunchCommand linux_like = compose_action_command(SystemName::Other, folder, "up");
    EXPECT_EQ(linux_like, (LaunchCommand{.argv = {"x-terminal-emulator", "-e",
                                                  R"(bash -c 'cd '\''/home/u/my "app" $HOME it'\''\'\'''\''s'\'' )"
                                                  R"(&& docker compose up -d; exec bash')"}}));

    LaunchCommand mac = compose_action_command(SystemName::Darwin, folder, "down");
    EXPECT_EQ(mac, (LaunchCommand{.argv = {"osascript", "-e",
                                           "tell application \"Terminal\"\n"
                                           R"(    do script "cd '/home/u/my \"app\" $HOME it'\\''s' )"
                                           "&& docker compose down\"\n"
                                           "    activate\n"
                                           "end tell"}}));

    // Windows: the folder is only the working folder of the start.
    const std::string windows_folder = R"(C:\Users\u\my app & co)";
    LaunchCommand windows = compose_action_command(SystemName::Windows, windows_folder, "up");
    EXPECT_EQ(windows.command_line, R"(cmd.exe /c start cmd /k "docker compose up -d")");
    EXPECT_EQ(windows.working_dir, windows_folder);
    EXPECT_EQ(windows.argv, (Words{"cmd.exe", "/c", "start", "cmd", "/k", "docker", "compose", "up", "-d"}));
}

}  // namespace
}  // namespace orindel
