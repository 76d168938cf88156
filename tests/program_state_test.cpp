// The routes read the program's folders from the state they are given, so two
// services with different folders answer side by side in one process.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/program_state.h"
#include "app/routes.h"
#include "support/in_process_service.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::InProcessService;
using test::read_file;
using test::TempDir;
using test::write_file;

// A program folder "tool" under a fresh root, with a project "proj" beside it.
struct ProgramFolders {
    // The fresh root that holds both "tool" and "proj". It is declared before `state`, so it is
    // built first and destroyed last, and the paths in `state` stay valid for the struct's whole
    // life.
    TempDir root;
    ProgramState state;

    // The index page names the project file, so each service's "/" answer shows whose static
    // folder served it. The startup target is the project file itself, which /api/init_state
    // splits into target_dir and open_file.
    explicit ProgramFolders(const std::string& project_file) {
        write_file(root / "tool/app/static/index.html", "<html>" + project_file + "</html>");
        write_file(root / "proj" / project_file, "x");
        state = make_program_state(RunKind::Development, (root / "tool").string(),
                                   (root / "tool/app/static").string(), (root / "proj" / project_file).string());
    }
};

// Gives null when no answer came, so the caller's comparison fails instead of dereferencing an
// empty result. A status other than 200 is reported, but the body is still parsed.
json get_json(const InProcessService& service, const std::string& path) {
    auto res = service.client().Get(path);
    EXPECT_TRUE(res) << path;
    if (!res) return nullptr;
    EXPECT_EQ(res->status, 200) << path << ": " << res->body;
    return json::parse(res->body);
}

// Both services run at once in one process, and each gets its own state. If the routes read shared
// folders, one of the two would answer with the other's files.
TEST(ProgramState, EachServiceAnswersFromItsOwnFolders) {
    ProgramFolders first("a.js"), second("b.py");
    InProcessService one(first.state.STATIC_DIR), two(second.state.STATIC_DIR);
    register_routes(one.router(), first.state);
    register_routes(two.router(), second.state);
    one.start();
    two.start();

    // Pairs each service with its own folders and expected file, so every check below is made once
    // per service.
    for (auto [service, folders, file] : {std::tuple{&one, &first, "a.js"}, std::tuple{&two, &second, "b.py"}}) {
        const std::string proj = (folders->root / "proj").string();
        EXPECT_EQ(get_json(*service, "/api/init_state"),
                  (json{{"target_dir", proj}, {"open_file", proj + "/" + file}}));

        // A relative path is taken under this state's BASE_DIR.
        json listing = get_json(*service, "/api/explore?path=proj");
        ASSERT_TRUE(listing.contains("items")) << listing;
        ASSERT_EQ(listing["items"].size(), 1u) << listing;
        EXPECT_EQ(listing["items"][0]["name"], file);

        // The model list file is made in this state's program folder.
        json models = get_json(*service, "/api/gemini_models");
        // The file must appear under this state's "tool" folder, and its content must equal the
        // answer the route gave.
        EXPECT_TRUE(fs::exists(folders->root / "tool/gemini_models.json"));
        EXPECT_EQ(json::parse(read_file(folders->root / "tool/gemini_models.json")), models);

        auto page = service->client().Get("/");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->body, std::string("<html>") + file + "</html>");
    }
}

// BASE_DIR is the parent of the program folder: "/opt/tools/orindel" gives "/opt/tools". The
// config and model files sit inside the program folder, and STARTUP_TARGET is empty when no fourth
// argument is passed.
TEST(ProgramState, FoldersFollowFromTheProgramFolder) {
    ProgramState state = make_program_state(RunKind::Packaged, "/opt/tools/orindel", "/opt/tools/orindel/app/static");
    EXPECT_EQ(state.RUN_KIND, RunKind::Packaged);
    EXPECT_EQ(state.BASE_DIR, "/opt/tools");
    EXPECT_EQ(state.CONFIG_FILE, "/opt/tools/orindel/config.ini");
    EXPECT_EQ(state.GEMINI_MODELS_FILE, "/opt/tools/orindel/gemini_models.json");
    EXPECT_EQ(state.OPENAI_MODELS_FILE, "/opt/tools/orindel/openai_models.json");
    EXPECT_EQ(state.STARTUP_TARGET, "");
    EXPECT_EQ(state.tool_folder_name(), "orindel");
    // With "/" as program folder there is no last name, so tool_folder_name is empty. BASE_DIR
    // stays "/" because the root has no parent.
    EXPECT_EQ(make_program_state(RunKind::Packaged, "/", "/app/static").tool_folder_name(), "");
    EXPECT_EQ(make_program_state(RunKind::Packaged, "/", "/app/static").BASE_DIR, "/");
}

}  // namespace
}  // namespace orindel
