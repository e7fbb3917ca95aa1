/*
 * Passes local documents to Qt's desktop services and, separately, checks that a path can be read.
 * The two share no state, and the opener does not run the check: a caller that wants the errno
 * calls requireReadableFile itself.
 */
#include "Platform/DocumentOpener.h"

#include "Platform/FileDescriptor.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pole::platform {
namespace {

class DesktopDocumentOpener : public DocumentOpener {
public:
    bool open(const std::filesystem::path& document) override {
        // fromLocalFile keeps a "#" or "%" in a file name from being read as URL syntax.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(document.string())));
    }
};

}  // namespace

std::shared_ptr<DocumentOpener> desktopDocumentOpener() {
    return std::make_shared<DesktopDocumentOpener>();
}

void requireReadableFile(const std::filesystem::path& file) {
    // Non-blocking, so a named pipe does not hang the check.
    const FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor) throw std::system_error(errno, std::system_category(), file.string());
    struct stat status {};
    // Asks the open descriptor, not the path, so the answer is about the very file that was
    // opened.
    if (::fstat(descriptor.get(), &status) != 0) throw std::system_error(errno, std::system_category(), file.string());
    if (S_ISDIR(status.st_mode)) throw std::system_error(EISDIR, std::system_category(), file.string());
    if (!S_ISREG(status.st_mode)) throw std::system_error(EINVAL, std::system_category(), file.string());
}

}  // namespace pole::platform
