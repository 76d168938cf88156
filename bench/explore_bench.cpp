// Folder listing with change marks versus `git status --porcelain` alone.
//
//   explore_bench generate REPO FILES   writes FILES small files below REPO
//                                       (folders of 50 files, 20 folders per
//                                       top folder), for the script to commit
//   explore_bench change REPO COUNT     changes COUNT committed files and adds
//                                       COUNT untracked entries
//   explore_bench measure ADDRESS REPO ROUNDS
//                                       alternates one GET /api/explore of REPO
//                                       and one `git status --porcelain` in REPO,
//                                       ROUNDS times each after a warm-up, and
//                                       prints both figures and their ratio
//
// Both sides pay for starting processes: the listing starts three git runs,
// the peer one. Each request opens its own connection, as a first page load does.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "app/platform/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FILES_PER_FOLDER = 50;
constexpr int FOLDERS_PER_TOP = 20;

fs::path file_path(const fs::path& repo, int index) {
    int folder = index / FILES_PER_FOLDER;
    char top[32], sub[32], name[32];
    std::snprintf(top, sizeof top, "module%03d", folder / FOLDERS_PER_TOP);
    std::snprintf(sub, sizeof sub, "part%02d", folder % FOLDERS_PER_TOP);
    std::snprintf(name, sizeof name, "file%05d.txt", index);
    return repo / top / sub / name;
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

int generate(const fs::path& repo, int files) {
    for (int i = 0; i < files; ++i)
        write_text(file_path(repo, i), "line one of file " + std::to_string(i) + "\nline two\n");
    return 0;
}

int change(const fs::path& repo, int count) {
    int files = 0;
    while (fs::exists(file_path(repo, files))) ++files;
    if (files == 0) return 1;
    for (int i = 0; i < count; ++i) {
        // Spread the changes over the whole tree.
        int index = static_cast<int>((static_cast<long long>(i) * files) / count);
        write_text(file_path(repo, index), "changed " + std::to_string(i) + "\n");
        // Half the untracked entries are loose files in tracked folders, half
        // are files in new (untracked) folders.
        fs::path beside = file_path(repo, index).parent_path();
        if (i % 2 == 0)
            write_text(beside / ("new" + std::to_string(i) + ".txt"), "new\n");
        else
            write_text(repo / ("untracked" + std::to_string(i)) / "inner" / "x.txt", "new\n");
    }
    return 0;
}

struct Figures {
    double median_ms;
    double mean_ms;
    double min_ms;
};

Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    return {samples[samples.size() / 2], mean, samples.front()};
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int measure(const std::string& address, const std::string& repo, int rounds) {
    const std::string prefix = "http://127.0.0.1:";
    int port = std::stoi(address.substr(prefix.size()));
    // The address ends in "?token=TOKEN", the access token of every request.
    const std::string token = address.substr(address.find("?token=") + 7);
    const std::string target = "/api/explore?path=" + httplib::detail::encode_query_param(repo);
    orindel::ProcessSpec peer{.argv = {"git", "status", "--porcelain"}, .working_dir = repo};

    std::size_t items = 0, marked = 0, peer_lines = 0;
    auto list_once = [&] {
        httplib::Client client("127.0.0.1", port);
        client.set_bearer_token_auth(token.c_str());
        client.set_read_timeout(std::chrono::seconds(120));
        auto result = client.Get(target.c_str());
        if (!result || result->status != 200) {
            std::fprintf(stderr, "explore failed\n");
            std::exit(1);
        }
        items = 0;
        marked = 0;
        for (std::size_t at = 0; (at = result->body.find("\"is_modified\":", at)) != std::string::npos; ++at) {
            ++items;
            if (result->body.compare(at + 14, 4, "true") == 0) ++marked;
        }
    };
    auto peer_once = [&] {
        orindel::ProcessResult result = orindel::run_process(peer);
        peer_lines = static_cast<std::size_t>(std::count(result.standard_output.begin(), result.standard_output.end(), '\n'));
    };

    for (int i = 0; i < 3; ++i) {
        list_once();
        peer_once();
    }
    std::vector<double> listing, status;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        list_once();
        listing.push_back(milliseconds_since(start));
        start = Clock::now();
        peer_once();
        status.push_back(milliseconds_since(start));
    }
    Figures a = summarise(listing), b = summarise(status);
    std::printf("rounds: %d; listed items: %zu (%zu marked); git status lines: %zu\n", rounds, items, marked,
                peer_lines);
    std::printf("%-28s median %8.2f ms  mean %8.2f ms  min %8.2f ms\n", "GET /api/explore", a.median_ms, a.mean_ms,
                a.min_ms);
    std::printf("%-28s median %8.2f ms  mean %8.2f ms  min %8.2f ms\n", "git status --porcelain", b.median_ms,
                b.mean_ms, b.min_ms);
    std::printf("listing / git status (medians): %.2fx\n", a.median_ms / b.median_ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "generate") return generate(args[1], std::stoi(args[2]));
    if (args.size() == 3 && args[0] == "change") return change(args[1], std::stoi(args[2]));
    if (args.size() == 4 && args[0] == "measure") return measure(args[1], args[2], std::stoi(args[3]));
    std::fprintf(stderr,
                 "usage: explore_bench generate REPO FILES | change REPO COUNT | measure ADDRESS REPO ROUNDS\n");
    return 2;
}
