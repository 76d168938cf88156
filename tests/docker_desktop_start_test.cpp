// What starts Docker Desktop on each system, as pure functions of the system,
// the environment and the files that exist.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/services/docker/desktop_start.h"

namespace orindel {
namespace {

using Argv = std::vector<std::string>;

// Lookup that gives nullopt for names not in the map, so an unset variable differs from one set to
// empty, as EMPTY shows.
VariableLookup variables(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// Existence test by exact string match against the given paths; the file system is never touched.
ExistsTest existing(std::set<std::string> paths) {
    return [paths](const std::string& path) { return paths.contains(path); };
}

// Set variables are replaced, even by nothing ("%EMPTY%/d" gives "/d"); an unset reference stays
// as written, percent signs included.
TEST(ExpandPercentVariables, SetVariablesAreReplacedOthersStayAsWritten) {
    auto lookup = variables({{"A", "x"}, {"ProgramFiles", R"(C:\Program Files)"}, {"EMPTY", ""}});
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {R"(%ProgramFiles%\Docker)", R"(C:\Program Files\Docker)"},
        {"%A%%A%", "xx"},
        {"%UNSET%\\d", "%UNSET%\\d"},
        {"%UNSET%A%", "%UNSET%A%"},  // the closing "%" does not open another reference
        {"%EMPTY%/d", "/d"},
        {"%%", "%%"},
        {"50% off", "50% off"},
        {"no references", "no references"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_percent_variables(c.text, lookup), c.expanded) << c.text;
}

// Locations are tried in order under ProgramFiles, ProgramW6432 and LOCALAPPDATA\Programs, so with
// both installed the machine-wide one wins; with none found, cmd.exe's start is asked for the name
// "Docker Desktop".
TEST(DockerDesktopStart, WindowsStartsTheFirstInstalledLocation) {
    auto lookup = variables({{"ProgramFiles", R"(C:\Program Files)"},
                             {"ProgramW6432", R"(C:\Program Files)"},
                             {"LOCALAPPDATA", R"(C:\Users\u\AppData\Local)"}});
    const std::string machine_wide = R"(C:\Program Files\Docker\Docker\Docker Desktop.exe)";
    const std::string per_user = R"(C:\Users\u\AppData\Local\Programs\Docker\Docker\Docker Desktop.exe)";
    const std::string started = "Docker Desktop の起動を開始しました。";
    const std::string requested = "Docker Desktop の起動を要求しました。";
    struct Case {
        const char* name;
        std::set<std::string> installed;
        Argv argv;
        std::string message;
    } cases[] = {
        {"installed for the user only", {per_user}, {per_user}, started},
        {"installed twice", {per_user, machine_wide}, {machine_wide}, started},
        {"not found", {}, {"cmd.exe", "/c", "start", "", "Docker Desktop"}, requested},
    };
    for (const Case& c : cases) {
        auto start = docker_desktop_start(SystemName::Windows, lookup, existing(c.installed));
        ASSERT_TRUE(start) << c.name;
        EXPECT_EQ(start->command.argv, c.argv) << c.name;
        EXPECT_EQ(start->message, c.message) << c.name;
        // Every Windows answer is a program start with no working folder, whichever case was
        // chosen.
        EXPECT_EQ(start->command.kind, LaunchCommand::Kind::StartProgram) << c.name;
        EXPECT_EQ(start->command.working_dir, "") << c.name;
    }
}

// In argv the empty title is a separate empty element; in the command line it becomes a quoted ""
// so start takes it as the window title and "Docker Desktop" as the program.
TEST(DockerDesktopStart, WindowsFallbackGivesTheNameToStartAsTheProgramNotTheTitle) {
    auto start = docker_desktop_start(SystemName::Windows, variables({}), existing({}));
    ASSERT_TRUE(start);
    // cmd.exe reads its own command line: the empty title comes first.
    EXPECT_EQ(start->command.command_line, R"(cmd.exe /c start "" "Docker Desktop")");
}

TEST(DockerDesktopStart, AnUnsetVariableNamesNoLocation) {
    // Only LOCALAPPDATA is set: the first two locations keep their references
    // and are looked for as written (and not found).
    std::vector<std::string> asked;
    // The test records each path asked about and always answers false, so all three locations are
    // checked and their order shows.
    auto start = docker_desktop_start(SystemName::Windows, variables({{"LOCALAPPDATA", "L"}}),
                                      [&](const std::string& path) {
                                          asked.push_back(path);
                                          return false;
                                      });
    ASSERT_TRUE(start);
    EXPECT_EQ(asked, (Argv{R"(%ProgramFiles%\Docker\Docker\Docker Desktop.exe)",
                           R"(%ProgramW6432%\Docker\Docker\Docker Desktop.exe)",
                           R"(L\Programs\Docker\Docker\Docker Desktop.exe)"}));
}

// macOS opens the Docker application without checking any file; Other gets an empty optional,
// meaning no start exists.
TEST(DockerDesktopStart, MacOSOpensTheApplicationAndOtherSystemsHaveNoStart) {
    auto none = existing({});
    auto mac = docker_desktop_start(SystemName::Darwin, variables({}), none);
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->command, (LaunchCommand{.argv = {"open", "-a", "Docker"}}));
    EXPECT_EQ(mac->message, "Docker を起動しました。");
    EXPECT_FALSE(docker_desktop_start(SystemName::Other, variables({}), none));
}

}  // namespace
}  // namespace orindel
