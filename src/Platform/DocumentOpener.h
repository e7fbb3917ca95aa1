#pragma once

#include <filesystem>
#include <memory>

namespace pole::platform {

// Hands a document to the desktop's default viewer for its type.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // True when a viewer was started for the file, false when none could
    // take it. Does not wait for the viewer.
    virtual bool open(const std::filesystem::path& document) = 0;
};

// The desktop's opener (XDG). Needs a running QGuiApplication.
std::shared_ptr<DocumentOpener> desktopDocumentOpener();

// Throws std::system_error with the errno when the file cannot be opened
// for reading or is not a regular file (EISDIR for a folder, EINVAL for
// any other kind).
void requireReadableFile(const std::filesystem::path& file);

}  // namespace pole::platform
