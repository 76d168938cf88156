#include "support/test_certificates.h"

#include <stdexcept>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace orindel::test {

namespace {

void openssl(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    RunResult run = run_to_end("/usr/bin/openssl", arguments, folder);
    // The error text of openssl goes into the exception, so a failing step shows why.
    if (run.exit_code != 0) throw std::runtime_error("openssl failed: " + run.err);
}

}  // namespace

TestCertificates make_test_certificates(const std::filesystem::path& folder) {
    const std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with_key = [&](std::vector<std::string> arguments) {
        // The key options go right after the subcommand: {"req", "-x509", ...} becomes {"req",
        // "-newkey", "ec", ..., "-nodes", "-x509", ...}.
        arguments.insert(arguments.begin() + 1, ec_key.begin(), ec_key.end());
        return arguments;
    };
    openssl(with_key({"req", "-x509", "-days", "2", "-subj", "/CN=Orindel Test CA", "-keyout", "ca.key",
                      "-out", "ca.pem", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"}),
            folder);
    openssl(with_key({"req", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr"}), folder);
    write_file(folder / "server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    // No new key here: x509 -req signs server.csr with ca.key, and -CAcreateserial writes a serial
    // file for the authority.
    openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-days", "2", "-extfile", "server.ext", "-out", "server.pem"},
            folder);
    return {(folder / "ca.pem").string(), {(folder / "server.pem").string(), (folder / "server.key").string()}};
}

}  // namespace orindel::test
