// The container project registry on the Windows server under Wine:
// docker_projects.json is written in its layout with CR LF line ends, a
// Windows path is kept exactly as the page sent it, and a record is removed
// by that exact text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/temp_dir.h"
#include "windows_server/line_ends.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

class WindowsServerDockerRegistry : public test::WindowsServerSuite {};

TEST_F(WindowsServerDockerRegistry, RecordsAreKeptInTheFileLayoutWithCrLf) {
    const fs::path registry = workspace().tool() / "docker_projects.json";
    const ordered_json shop = {{"path", "C:\\work\\ショップ"}, {"name", "shop"}, {"description", "社内"},
                               {"port", "8080"}, {"doc_root", ""}};
    EXPECT_EQ(test::post_json(server(), "/api/docker/projects", shop).body,
              (ordered_json{{"status", "success"}, {"message", "Dockerプロジェクトを登録しました。"}}));
    EXPECT_EQ(test::read_file(registry), test::with_crlf("[\n"
                                                         "    {\n"
                                                         "        \"path\": \"C:\\\\work\\\\ショップ\",\n"
                                                         "        \"name\": \"shop\",\n"
                                                         "        \"description\": \"社内\",\n"
                                                         "        \"port\": \"8080\",\n"
                                                         "        \"doc_root\": \"\"\n"
                                                         "    }\n"
                                                         "]"));
    EXPECT_EQ(test::get_json(server(), "/api/docker/projects").body, (ordered_json{{"projects", {shop}}}));

    httplib::Client client = server().client();
    // Another spelling of the same folder is another record's text: nothing goes.
    client.Delete(httplib::append_query_params("/api/docker/projects", {{"path", "c:/work/ショップ"}}));
    EXPECT_EQ(test::get_json(server(), "/api/docker/projects").body.at("projects").size(), 1u);
    client.Delete(httplib::append_query_params("/api/docker/projects", {{"path", "C:\\work\\ショップ"}}));
    EXPECT_EQ(test::read_file(registry), "[]");
}

}  // namespace
}  // namespace orindel
