#pragma once
// The Windows form of mode 0600 (Windows builds only): a DACL with a single
// entry granting the current user full access, protected from the entries
// its folder would pass down, so that nobody else, administrators' group
// included, is granted anything by the file itself.
#include <windows.h>

#include <system_error>
#include <vector>

namespace orindel {

class OwnerOnlySecurity {
public:
    // Fails with the system's error when the current user cannot be read.
    OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    const std::error_code& error() const { return error_; }
    // For CreateFileW, so the file never exists with a wider access.
    SECURITY_ATTRIBUTES* attributes() { return error_ ? nullptr : &attributes_; }
    // For SetSecurityInfo on an existing file.
    ACL* acl() { return reinterpret_cast<ACL*>(acl_.data()); }

private:
    std::error_code error_;
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// Puts the owner-only DACL on the open file (opened with WRITE_DAC).
std::error_code apply_owner_only(HANDLE file);

}  // namespace orindel
