// The relay of POST /api/review: how long an event's text takes from leaving
// the AI service to reaching the page, and whether the service's memory stays
// flat over a long answer.
//
//   review_bench EVENTS INTERVAL_MS STREAM_MB
//
// A stand-in for the Gemini service runs inside this program and sends timed
// events, each stamped with the steady clock just before it is written. The
// same reader takes the events twice, alternately, in one run:
//   direct   straight from the stand-in (the event stream itself), the peer;
//   relayed  through orindel-server's /api/review, which config.ini points at
//            the stand-in.
// For each it prints the median, 99th percentile and maximum latency, and the
// relay's own share (relayed minus direct). Then STREAM_MB of events are sent
// as fast as the reader takes them through the relay while the resident
// memory of orindel-server is sampled every 10 ms, and five more times each
// through the relay and directly, alternately, for the median throughputs.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
using namespace std::chrono_literals;

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::string event_line(const std::string& text) {
    json event = {{"candidates", {{{"content", {{"parts", {{{"text", text}}}}}}}}}};
    return "data: " + event.dump() + "\r\n\r\n";
}

// What the stand-in sends for the next request.
struct Script {
    int events = 0;
    std::chrono::microseconds interval{0};  // 0: as fast as the reader takes them
    size_t text_bytes = 0;                   // padding after the stamp
};

class StandIn {
public:
    StandIn() {
        server_.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
            Script script = script_;
            res.set_chunked_content_provider("text/event-stream", [script](size_t, httplib::DataSink& sink) {
                const std::string padding(script.text_bytes, 'x');
                auto next = Clock::now();
                for (int i = 0; i < script.events; ++i) {
                    if (script.interval.count() > 0) {
                        next += script.interval;
                        std::this_thread::sleep_until(next);
                    }
                    std::string line = event_line("@" + std::to_string(now_ns()) + "|" + padding);
                    if (!sink.write(line.data(), line.size())) return false;
                }
                sink.done();
                return true;
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StandIn() {
        server_.stop();
        thread_.join();
    }
    void set_script(Script script) { script_ = script; }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    Script script_;
};

struct Reading {
    std::vector<double> latencies_ms;
    size_t bytes = 0;
    double seconds = 0;
};

// Reads one streamed answer, taking the latency of every "@stamp|" as soon as
// its bytes have arrived.
Reading read_answer(int port, const std::string& token, const std::string& path, const std::string& body,
                    bool keep_latencies) {
    Reading reading;
    std::string pending;
    httplib::Request req;
    req.method = "POST";
    req.path = path;
    req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}};
    req.body = body;
    req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        long long arrived = now_ns();
        reading.bytes += length;
        if (!keep_latencies) return true;
        pending.append(data, length);
        size_t at = 0;
        while ((at = pending.find('@')) != std::string::npos) {
            size_t end = pending.find('|', at);
            if (end == std::string::npos) break;
            long long sent = std::stoll(pending.substr(at + 1, end - at - 1));
            reading.latencies_ms.push_back(static_cast<double>(arrived - sent) / 1e6);
            pending.erase(0, end + 1);
        }
        if (pending.size() > 4096 && pending.find('@') == std::string::npos) pending.clear();
        return true;
    };
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(600s);
    auto start = Clock::now();
    auto res = client.send(req);
    reading.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!res || res->status != 200) {
        std::fprintf(stderr, "request to %s failed\n", path.c_str());
        std::exit(1);
    }
    return reading;
}

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    size_t index = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
    return samples[index];
}

long resident_kib(pid_t pid, const char* field = "VmRSS:") {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

void print_latency(const char* name, const std::vector<double>& samples) {
    std::printf("%-34s events %6zu  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", name, samples.size(),
                percentile(samples, 0.5), percentile(samples, 0.99), percentile(samples, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: review_bench EVENTS INTERVAL_MS STREAM_MB\n");
        return 2;
    }
    const int events = std::stoi(argv[1]);
    const auto interval = std::chrono::microseconds(static_cast<long>(std::stod(argv[2]) * 1000));
    const size_t stream_bytes = static_cast<size_t>(std::stod(argv[3]) * 1024 * 1024);

    StandIn stand_in;
    orindel::test::TempDir work;
    std::filesystem::create_directories(work / "tool");
    orindel::test::write_file(work / "proj/main.py", "print('bench')\n");
    orindel::test::write_file(work / "tool/config.ini", "[AI]\nprovider = gemini\n\n[GEMINI]\napi_key = bench-key\n"
                                                        "base_url = http://127.0.0.1:" +
                                                            std::to_string(stand_in.port()) + "\n");
    orindel::test::ServerProcess server({.working_dir = work / "tool"});
    const std::string review_body = json{{"target_path", "proj/main.py"}}.dump();
    const std::string direct_path = "/v1beta/models/bench:streamGenerateContent?alt=sse&key=bench-key";

    std::printf("latency: %d events every %.1f ms per round, 2 rounds each, alternating\n", events,
                static_cast<double>(interval.count()) / 1000);
    stand_in.set_script({.events = events, .interval = interval, .text_bytes = 64});
    std::vector<double> direct, relayed;
    read_answer(server.port(), server.token(), "/api/review", review_body, false);  // warm-up
    for (int round = 0; round < 2; ++round) {
        auto d = read_answer(stand_in.port(), "", direct_path, "{}", true).latencies_ms;
        direct.insert(direct.end(), d.begin(), d.end());
        auto r = read_answer(server.port(), server.token(), "/api/review", review_body, true).latencies_ms;
        relayed.insert(relayed.end(), r.begin(), r.end());
    }
    print_latency("direct from the stand-in (peer)", direct);
    print_latency("through POST /api/review", relayed);
    std::printf("relay's share: median %+.3f ms, p99 %+.3f ms\n",
                percentile(relayed, 0.5) - percentile(direct, 0.5), percentile(relayed, 0.99) - percentile(direct, 0.99));

    const size_t text_bytes = 4096;
    const int stream_events = static_cast<int>(stream_bytes / text_bytes);
    stand_in.set_script({.events = stream_events, .interval = 0us, .text_bytes = text_bytes});
    std::atomic<bool> sampling = true;
    long before = resident_kib(server.pid()), peak = before;
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak, resident_kib(server.pid()));
            std::this_thread::sleep_for(10ms);
        }
    });
    Reading big = read_answer(server.port(), server.token(), "/api/review", review_body, false);
    sampling = false;
    sampler.join();
    long after = resident_kib(server.pid());
    // Throughput: the median of rounds alternating relayed and direct, as one
    // run of a fraction of a second swings with whatever else the machine does.
    constexpr int THROUGHPUT_ROUNDS = 5;
    std::vector<double> relayed_rates, direct_rates;
    double relayed_mb = 0, direct_mb = 0;
    for (int round = 0; round < THROUGHPUT_ROUNDS; ++round) {
        Reading through = read_answer(server.port(), server.token(), "/api/review", review_body, false);
        Reading straight = read_answer(stand_in.port(), "", direct_path, "{}", false);
        relayed_mb = through.bytes / 1048576.0;
        direct_mb = straight.bytes / 1048576.0;
        relayed_rates.push_back(relayed_mb / through.seconds);
        direct_rates.push_back(direct_mb / straight.seconds);
    }
    std::printf("stream of %.1f MB of text, median of %d rounds: relayed %.1f MB (%.0f MB/s); direct %.1f MB (%.0f MB/s)\n",
                static_cast<double>(stream_events) * text_bytes / 1048576.0, THROUGHPUT_ROUNDS, relayed_mb,
                percentile(relayed_rates, 0.5), direct_mb, percentile(direct_rates, 0.5));
    std::printf("orindel-server resident memory: before %ld KiB, peak during %ld KiB (%+ld), after %ld KiB\n", before,
                peak, peak - before, after);
    return 0;
}
