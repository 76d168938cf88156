#include "app/endpoints/pages.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/locations.h"

namespace orindel {

void read_root(const httplib::Request&, httplib::Response& res) {
    std::filesystem::path index = std::filesystem::path(STATIC_DIR) / "index.html";
    std::ifstream file(index, std::ios::binary);
    if (!file || std::filesystem::is_directory(index))
        throw std::runtime_error("File at path " + index.string() + " does not exist.");
    std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    res.set_content(page, "text/html; charset=utf-8");
}

void favicon(const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content("", "image/x-icon");
}

}  // namespace orindel
