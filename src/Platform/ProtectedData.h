#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pole::platform {

// Seals small secrets for the user running the program, so that a sealed
// blob copied to another user or machine does not open: AES-256-GCM under a
// random 32-byte key kept in "protected-data.key" of the key folder (folder
// 0700, key file 0600, both owned by the user). The description is bound to
// the blob and must be the same to open it.
//
// Every failure throws std::system_error: the errno of a failed system
// call; EACCES for a key file or folder that others may use or that belongs
// to someone else, EINVAL for a key of the wrong size or a blob of the wrong
// form, EBADMSG for a blob that does not open under this key.
class ProtectedData {
public:
    // The key folder is "Ardvane" in the user's configuration folder.
    ProtectedData();

    // Makes the key (and its folder) on first use.
    std::string protect(std::string_view plaintext, std::string_view description) const;
    // Never makes a key: without one nothing opens.
    std::string unprotect(std::string_view sealed, std::string_view description) const;

private:
    std::filesystem::path keyFile() const { return keyFolder_ / "protected-data.key"; }

    std::filesystem::path keyFolder_;
};

}  // namespace pole::platform
