/*
 * Each record pairs plain members, whose initialisers hold the defaults, with a constexpr fields()
 * table that binds a JSON name, a member pointer and a Presence for every member. A member
 * therefore takes part in validation only through its entry, so adding a member means adding its
 * Field entry as well. In every table here the JSON name is spelled exactly like the member, and
 * entries follow declaration order.
 */
#pragma once
// The request records: the thirteen POST bodies and the query parameters of
// the GET and DELETE endpoints. Member initialisers are the defaults; each
// fields() table drives the generic validation in records/validation.h.
#include <array>
#include <cstdint>
#include <string>

#include "app/records/validation.h"

namespace orindel {

// Short names for the two Presence values, used by every fields() table below.
constexpr Presence REQUIRED_MEMBER = Presence::Required;
constexpr Presence OPTIONAL_MEMBER = Presence::Optional;

// ---- Bodies -------------------------------------------------------------

struct CodePayload {
    // Optional, so an absent filepath leaves it empty while both code texts must be sent.
    std::string filepath;
    std::string original_code;
    std::string ai_code;
    // Used whenever a body leaves fix_mode out.
    std::string fix_mode = "safe";
    static constexpr auto fields() {
        using R = CodePayload;
        return std::array{Field<R>{"filepath", &R::filepath, OPTIONAL_MEMBER},
                          Field<R>{"original_code", &R::original_code, REQUIRED_MEMBER},
                          Field<R>{"ai_code", &R::ai_code, REQUIRED_MEMBER},
                          Field<R>{"fix_mode", &R::fix_mode, OPTIONAL_MEMBER}};
    }
};

// filepath and code are both required; expected_version stays empty when the body omits it.
struct SavePayload {
    std::string filepath;
    std::string code;
    // /api/save only: the `version` of the file that the load answered. When
    // given, the save is refused (409) if the file on disk is no longer that
    // version. Other endpoints that take this record ignore it.
    std::string expected_version;
    static constexpr auto fields() {
        using R = SavePayload;
        return std::array{Field<R>{"filepath", &R::filepath, REQUIRED_MEMBER},
                          Field<R>{"code", &R::code, REQUIRED_MEMBER},
                          Field<R>{"expected_version", &R::expected_version, OPTIONAL_MEMBER}};
    }
};

// doc_type falls back to "review" when it is omitted; only target_path must be present.
struct ReviewPayload {
    std::string target_path;
    std::string doc_type = "review";
    static constexpr auto fields() {
        using R = ReviewPayload;
        return std::array{Field<R>{"target_path", &R::target_path, REQUIRED_MEMBER},
                          Field<R>{"doc_type", &R::doc_type, OPTIONAL_MEMBER}};
    }
};

// Every member is optional, so an empty JSON object yields exactly the initialisers below: a
// provider string, two empty keys, two model names, and three permission flags of which only
// Docker integration starts off.
struct SettingsPayload {
    std::string ai_provider = "gemini";
    std::string api_key;
    std::string gemini_model = "gemini-3.5-flash-lite";
    std::string openai_api_key;
    std::string openai_model = "gpt-5.4-mini";
    // The three allow_ flags are booleans, so they bind to JSON true and false rather than to
    // text.
    bool allow_run_terminal = true;
    bool allow_open_browser = true;
    bool allow_docker_integration = false;
    static constexpr auto fields() {
        using R = SettingsPayload;
        return std::array{Field<R>{"ai_provider", &R::ai_provider, OPTIONAL_MEMBER},
                          Field<R>{"api_key", &R::api_key, OPTIONAL_MEMBER},
                          Field<R>{"gemini_model", &R::gemini_model, OPTIONAL_MEMBER},
                          Field<R>{"openai_api_key", &R::openai_api_key, OPTIONAL_MEMBER},
                          Field<R>{"openai_model", &R::openai_model, OPTIONAL_MEMBER},
                          Field<R>{"allow_run_terminal", &R::allow_run_terminal, OPTIONAL_MEMBER},
                          Field<R>{"allow_open_browser", &R::allow_open_browser, OPTIONAL_MEMBER},
                          Field<R>{"allow_docker_integration", &R::allow_docker_integration, OPTIONAL_MEMBER}};
    }
};

struct RenamePayload {
    std::string filepath;
    std::string new_name;
    static constexpr auto fields() {
        using R = RenamePayload;
        return std::array{Field<R>{"filepath", &R::filepath, REQUIRED_MEMBER},
                          Field<R>{"new_name", &R::new_name, REQUIRED_MEMBER}};
    }
};

// is_folder is marked required even though it has an initialiser, so a body must state it
// explicitly and false is only its starting value.
struct CreatePayload {
    std::string target_path;
    std::string name;
    bool is_folder = false;
    static constexpr auto fields() {
        using R = CreatePayload;
        return std::array{Field<R>{"target_path", &R::target_path, REQUIRED_MEMBER},
                          Field<R>{"name", &R::name, REQUIRED_MEMBER},
                          Field<R>{"is_folder", &R::is_folder, REQUIRED_MEMBER}};
    }
};

struct GitCommitPayload {
    std::string filepath;
    std::string message;
    static constexpr auto fields() {
        using R = GitCommitPayload;
        return std::array{Field<R>{"filepath", &R::filepath, REQUIRED_MEMBER},
                          Field<R>{"message", &R::message, REQUIRED_MEMBER}};
    }
};

struct GitInitPayload {
    std::string folderpath;
    static constexpr auto fields() {
        using R = GitInitPayload;
        return std::array{Field<R>{"folderpath", &R::folderpath, REQUIRED_MEMBER}};
    }
};

// All five members are required; lineno and colno are signed 64-bit integers and start at zero.
struct ErrorLogPayload {
    std::string message;
    std::string source;
    std::int64_t lineno = 0;
    std::int64_t colno = 0;
    std::string error_str;
    static constexpr auto fields() {
        using R = ErrorLogPayload;
        return std::array{Field<R>{"message", &R::message, REQUIRED_MEMBER},
                          Field<R>{"source", &R::source, REQUIRED_MEMBER},
                          Field<R>{"lineno", &R::lineno, REQUIRED_MEMBER},
                          Field<R>{"colno", &R::colno, REQUIRED_MEMBER},
                          Field<R>{"error_str", &R::error_str, REQUIRED_MEMBER}};
    }
};

struct RunTerminalPayload {
    std::string filepath;
    static constexpr auto fields() {
        using R = RunTerminalPayload;
        return std::array{Field<R>{"filepath", &R::filepath, REQUIRED_MEMBER}};
    }
};

struct OpenBrowserPayload {
    std::string url_or_path;
    static constexpr auto fields() {
        using R = OpenBrowserPayload;
        return std::array{Field<R>{"url_or_path", &R::url_or_path, REQUIRED_MEMBER}};
    }
};

// port is held as a string, not a number; doc_root is the only optional member.
struct DockerProjectPayload {
    std::string path;
    std::string name;
    std::string description;
    std::string port;
    std::string doc_root;
    static constexpr auto fields() {
        using R = DockerProjectPayload;
        return std::array{Field<R>{"path", &R::path, REQUIRED_MEMBER},
                          Field<R>{"name", &R::name, REQUIRED_MEMBER},
                          Field<R>{"description", &R::description, REQUIRED_MEMBER},
                          Field<R>{"port", &R::port, REQUIRED_MEMBER},
                          Field<R>{"doc_root", &R::doc_root, OPTIONAL_MEMBER}};
    }
};

// Both members are required; action is free text here.
struct DockerActionPayload {
    std::string path;
    std::string action;
    static constexpr auto fields() {
        using R = DockerActionPayload;
        return std::array{Field<R>{"path", &R::path, REQUIRED_MEMBER},
                          Field<R>{"action", &R::action, REQUIRED_MEMBER}};
    }
};

// ---- Query parameters ---------------------------------------------------

// `path`, default empty: /api/explore, /api/open-terminal, /api/open-explorer,
// /api/git/branch, /api/git/staged.
struct PathQuery {
    // Optional, so an omitted path parameter leaves it empty.
    std::string path;
    static constexpr auto fields() {
        return std::array{Field<PathQuery>{"path", &PathQuery::path, OPTIONAL_MEMBER}};
    }
};

// `path`, required: DELETE /api/docker/projects.
struct RequiredPathQuery {
    // The same single member as PathQuery, but marked required.
    std::string path;
    static constexpr auto fields() {
        return std::array{Field<RequiredPathQuery>{"path", &RequiredPathQuery::path, REQUIRED_MEMBER}};
    }
};

// `filepath`, required: /api/load, /api/image, /api/git/history.
struct FilepathQuery {
    // Required; there is no default file.
    std::string filepath;
    static constexpr auto fields() {
        return std::array{Field<FilepathQuery>{"filepath", &FilepathQuery::filepath, REQUIRED_MEMBER}};
    }
};

// /api/git/history; `follow` (an addition) follows the file across renames
// and adds each commit's author, time and path.
struct GitHistoryQuery {
    std::string filepath;
    // Optional and false unless the query sets it.
    bool follow = false;
    static constexpr auto fields() {
        using R = GitHistoryQuery;
        return std::array{Field<R>{"filepath", &R::filepath, REQUIRED_MEMBER},
                          Field<R>{"follow", &R::follow, OPTIONAL_MEMBER}};
    }
};

// /api/git-show; `path_in_commit` (an addition) names the file's path in that
// commit when it was elsewhere then (a followed history's `path`).
struct GitShowQuery {
    std::string filepath;
    // When commit_hash is omitted, "HEAD" is used.
    std::string commit_hash = "HEAD";
    // Empty unless given.
    std::string path_in_commit;
    static constexpr auto fields() {
        using R = GitShowQuery;
        return std::array{Field<R>{"filepath", &R::filepath, REQUIRED_MEMBER},
                          Field<R>{"commit_hash", &R::commit_hash, OPTIONAL_MEMBER},
                          Field<R>{"path_in_commit", &R::path_in_commit, OPTIONAL_MEMBER}};
    }
};

// /api/grep
struct ProjectFilesQuery {
    // The only member, and it is required.
    std::string target_dir;
    static constexpr auto fields() {
        using R = ProjectFilesQuery;
        return std::array{Field<R>{"target_dir", &R::target_dir, REQUIRED_MEMBER}};
    }
};

// target_dir and keyword are required; ignore_case starts at true, so matching ignores case unless
// the query turns it off.
struct GrepQuery {
    std::string target_dir;
    std::string keyword;
    bool ignore_case = true;
    static constexpr auto fields() {
        using R = GrepQuery;
        return std::array{Field<R>{"target_dir", &R::target_dir, REQUIRED_MEMBER},
                          Field<R>{"keyword", &R::keyword, REQUIRED_MEMBER},
                          Field<R>{"ignore_case", &R::ignore_case, OPTIONAL_MEMBER}};
    }
};

}  // namespace orindel
