/*
 * Searches a checked folder's files for a keyword and answers the hits as a JSON list, with a flag
 * for a search cut off at its limit. The search holds a HeavyWorkTurn while it runs and is handed
 * the tool's folder name.
 */
#include "app/endpoints/grep.h"

#include "app/http/heavy_work.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/endpoints/target_path.h"
#include "app/paths.h"
#include "app/schemas.h"
#include "app/services/search/text_search.h"

namespace orindel {

void api_grep(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    GrepQuery query = query_as<GrepQuery>(req);
    std::string folder = verify_target_path(state, query.target_dir, {.must_be_dir = true});
    // An empty keyword answers at once, before any walk of the folder; this answer has no
    // "target_dir" member.
    if (query.keyword.empty()) {
        send_json(res, nlohmann::ordered_json{{"results", nlohmann::ordered_json::array()},
                                              {"limit_reached", false}});
        return;
    }
    // The turn stays held until the function returns, which covers both the search and the sending
    // of the answer.
    HeavyWorkTurn turn;
    SearchResults found = search_folder(folder, text::KeywordMatcher(query.keyword, query.ignore_case),
                                       state.tool_folder_name());
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    for (const SearchHit& hit : found.hits)
        results.push_back({{"file", hit.file}, {"full_path", hit.full_path}, {"line", hit.line}, {"text", hit.text}});
    send_json(res, nlohmann::ordered_json{{"results", std::move(results)},
                                          {"limit_reached", found.limit_reached},
                                          {"target_dir", query.target_dir}});
}

}  // namespace orindel
