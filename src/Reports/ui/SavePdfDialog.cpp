/*
 * Asks for the place to save a PDF and makes sure that the path returned has a PDF extension. The
 * request is filled in first, the coroutine then waits for the chooser, and the answer is checked
 * last. The chooser is held by reference, so it must outlive that wait.
 */
#include "Reports/ui/SavePdfDialog.h"

#include <stdexcept>
#include <string>

namespace pole::ui {

namespace {

bool isPdfExtension(const std::string& extension) {
    if (extension.size() != 4 || extension[0] != '.') return false;
    std::string lower;
    // Folds ASCII letters by hand, independent of the locale, so ".PDF" is accepted too.
    for (const char c : extension.substr(1)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "pdf";
}

}  // namespace

QCoro::Task<std::optional<std::filesystem::path>> savePdfDialog(FileChooser& chooser, QWidget* owner,
                                                                QString proposedName, QString title) {
    FileRequest request;
    request.kind = FileRequest::Kind::Save;
    request.title = std::move(title);
    request.typeName = QStringLiteral("PDF document");
    request.patterns = {QStringLiteral("*.pdf")};
    request.defaultSuffix = QStringLiteral("pdf");
    request.proposedName = std::move(proposedName);

    std::optional<std::filesystem::path> chosen;
    try {
        chosen = co_await chooser.choose(owner, std::move(request));
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot open the PDF Save As dialog.");
    }
    if (!chosen) co_return std::nullopt;
    const std::string extension = chosen->extension().string();
    // "report" becomes "report.pdf", while "report.v2" has the extension ".v2" and is refused.
    if (extension.empty()) {
        *chosen += ".pdf";
    } else if (!isPdfExtension(extension)) {
        throw std::invalid_argument("Choose a file name that ends in .pdf.");
    }
    co_return chosen;
}

}  // namespace pole::ui
