// A small program that the process tests start on every system: it does what
// its arguments say, one step after the other, so a test can have a child
// write to either output, read its environment and folder, sleep, or fail.
//   out TEXT | err TEXT       write TEXT to standard output / error output
//   out-bytes N | err-bytes N write N bytes "x"
//   args ...                  write each remaining argument as "[arg]\n"
//   env NAME                  write the variable's value and "\n", "<unset>" when not set
//   cwd                       write the working folder and "\n"
//   pid-to FILE               write the process id to FILE
//   write-file FILE TEXT      write TEXT to FILE
//   sleep-ms N                sleep N milliseconds
//   exit N                    end with exit code N
// Text written to an output may arrive with CR LF line ends on Windows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "helpers/probe_system.h"

namespace {

void write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orindel::test;
    std::vector<std::string> args = probe_arguments(argc, argv);
    std::size_t i = 1;
    auto next = [&]() -> std::string {
        if (i >= args.size()) {
            write(stderr, "process_probe: a step lacks its argument\n");
            std::exit(125);
        }
        return args[i++];
    };
    while (i < args.size()) {
        const std::string step = next();
        if (step == "out") {
            write(stdout, next());
        } else if (step == "err") {
            write(stderr, next());
        } else if (step == "out-bytes" || step == "err-bytes") {
            std::string bytes(std::stoul(next()), 'x');
            write(step == "out-bytes" ? stdout : stderr, bytes);
        } else if (step == "args") {
            while (i < args.size()) write(stdout, "[" + args[i++] + "]\n");
        } else if (step == "env") {
            const char* value = std::getenv(next().c_str());
            write(stdout, std::string(value ? value : "<unset>") + "\n");
        } else if (step == "cwd") {
            write(stdout, std::filesystem::current_path().string() + "\n");
        } else if (step == "pid-to" || step == "write-file") {
            std::string file = next();
            std::string text = step == "pid-to" ? std::to_string(current_process_id()) + "\n" : next();
            std::ofstream(file + ".tmp", std::ios::binary) << text;
            std::filesystem::rename(file + ".tmp", file);  // whole or not at all
        } else if (step == "sleep-ms") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(next())));
        } else if (step == "exit") {
            return std::stoi(next());
        } else {
            write(stderr, "process_probe: unknown step " + step + "\n");
            return 125;
        }
    }
    return 0;
}
