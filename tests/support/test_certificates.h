#pragma once
// A certificate authority made for one test with the openssl command, and a
// certificate for the server at 127.0.0.1 signed by it.
#include <filesystem>
#include <string>

#include "support/event_stream_server.h"

namespace orindel::test {

struct TestCertificates {
    std::string ca_file;  // the authority's certificate, PEM
    TlsFiles server;      // certificate and key for 127.0.0.1
};

// Writes the files into `folder`; throws std::runtime_error when openssl fails.
TestCertificates make_test_certificates(const std::filesystem::path& folder);

}  // namespace orindel::test
