// The fix merge through POST /api/fix beside GNU diff on the same pair of
// files, in one run. Run by bench/fix_bench.sh, which starts the server.
//
// Each pair is the first N lines of a corpus of real source files (repeated
// when N is longer than the corpus) and a copy with about 1% of its lines
// changed: edited, deleted, inserted and moved (a three-line block taken out
// and put back elsewhere), at random places.
// "brace-heavy" pairs add many blank and lone-brace lines to the corpus: the
// texts that would make the comparison quadratic without popular lines.
//
// Usage: fix_bench SERVER_ADDRESS CORPUS_FILE WORK_DIR [MAX_LINES]
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/services/fix/code_fix.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

Lines read_lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The first `size` lines of the corpus, repeated as often as needed.
Lines first_lines(const Lines& corpus, std::size_t size) {
    Lines lines;
    lines.reserve(size);
    for (std::size_t k = 0; k < size; ++k) lines.push_back(corpus[k % corpus.size()]);
    return lines;
}

// The corpus with a blank line after every third line and a lone closing
// brace after every fifth: more than a third of the lines are blank or braces.
Lines brace_heavy(const Lines& corpus, std::size_t size) {
    Lines lines;
    for (std::size_t k = 0; lines.size() < size; ++k) {
        lines.push_back(corpus[k % corpus.size()]);
        if (k % 3 == 2) lines.push_back("");
        if (k % 5 == 4) lines.push_back(k % 2 == 0 ? "    }" : "}");
    }
    lines.resize(size);
    return lines;
}

// About `percent` of the lines changed by the four kinds of change in turn,
// at random places. Each line carries a sort key (its position); a change
// edits a line, drops it, adds one with a key just before its neighbour's, or
// gives a three-line block the keys of another place. One sort at the end
// puts the lines in order, so a million lines take a moment, not hours.
Lines changed_copy(const Lines& lines, double percent, std::uint32_t seed) {
    std::mt19937 random(seed);
    struct Keyed {
        double key;
        std::string text;
        bool dropped = false;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(lines.size() + lines.size() / 100 + 4);
    for (std::size_t k = 0; k < lines.size(); ++k) keyed.push_back({static_cast<double>(k), lines[k]});
    const std::size_t count = lines.size();
    const std::size_t changes = std::max<std::size_t>(4, static_cast<std::size_t>(count * percent / 100));
    for (std::size_t c = 0; c < changes; ++c) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, count - 4)(random);
        switch (c % 4) {
            case 0: keyed[at].text += " // changed " + std::to_string(c); break;
            case 1: keyed[at].dropped = true; break;
            case 2: keyed.push_back({static_cast<double>(at) - 0.5, "    added_call(" + std::to_string(c) + ");"}); break;
            default: {
                const double to = static_cast<double>(std::uniform_int_distribution<std::size_t>(0, count)(random));
                for (std::size_t k = 0; k < 3; ++k) keyed[at + k].key = to - 0.4 + 0.1 * static_cast<double>(k);
            }
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) { return x.key < y.key; });
    Lines changed;
    changed.reserve(keyed.size());
    for (Keyed& line : keyed)
        if (!line.dropped) changed.push_back(std::move(line.text));
    return changed;
}

template <typename Work>
double median_ms(int repeats, Work&& work) {
    work();  // warm-up
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void run_diff(const std::string& a, const std::string& b) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "diff";
    std::vector<char*> argv = {program.data(), const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "diff", &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("diff");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: fix_bench SERVER_ADDRESS CORPUS_FILE WORK_DIR [MAX_LINES]\n";
        return 2;
    }
    const std::size_t max_lines = argc == 5 ? std::stoul(argv[4]) : SIZE_MAX;
    // The address the server prints: "http://127.0.0.1:PORT/?token=TOKEN".
    const std::string address = argv[1];
    httplib::Client client("127.0.0.1", std::stoi(address.substr(address.rfind(':') + 1)));
    client.set_bearer_token_auth(address.substr(address.find("?token=") + 7).c_str());
    client.set_read_timeout(600, 0);
    const Lines corpus = read_lines(argv[2]);
    const std::filesystem::path work = argv[3];

    std::printf("%-12s %8s %8s %12s %10s %10s %8s\n", "kind", "lines", "changes", "endpoint ms", "merge ms",
                "diff ms", "ratio");
    for (const char* kind : {"source", "brace-heavy"}) {
        for (std::size_t size : {1000, 10000, 100000, 1000000}) {
            if (size > max_lines) continue;
            const bool heavy = std::string(kind) == "brace-heavy";
            const Lines original = heavy ? brace_heavy(corpus, size) : first_lines(corpus, size);
            const Lines ai = changed_copy(original, 1.0, 1234);
            const std::string original_text = joined(original), ai_text = joined(ai);
            const std::string a_path = (work / (std::string(kind) + "-" + std::to_string(size) + ".orig.cpp")).string();
            const std::string b_path = (work / (std::string(kind) + "-" + std::to_string(size) + ".ai.cpp")).string();
            std::ofstream(a_path, std::ios::binary) << original_text;
            std::ofstream(b_path, std::ios::binary) << ai_text;
            const std::string body = nlohmann::json{{"filepath", "bench.cpp"}, {"original_code", original_text},
                                                    {"ai_code", ai_text}, {"fix_mode", "safe"}}.dump();
            const int repeats = size >= 1000000 ? 3 : size >= 100000 ? 7 : size >= 10000 ? 15 : 41;

            const double endpoint = median_ms(repeats, [&] {
                auto res = client.Post("/api/fix", body, "application/json");
                if (!res || res->status != 200) {
                    std::cerr << "POST /api/fix failed: "
                              << (res ? std::to_string(res->status) + " " + res->body : httplib::to_string(res.error()))
                              << "\n";
                    std::exit(1);
                }
            });
            const double merge = median_ms(repeats, [&] {
                volatile std::size_t n = orindel::process_code_fix(original_text, ai_text, "safe", "bench.cpp").size();
                (void)n;
            });
            const double diff = median_ms(repeats, [&] { run_diff(a_path, b_path); });
            std::printf("%-12s %8zu %8zu %12.2f %10.2f %10.2f %7.2fx\n", kind, size, size / 100, endpoint, merge, diff,
                        endpoint / diff);
            std::fflush(stdout);
        }
    }
    return 0;
}
