#pragma once

#include "Platform/DocumentOpener.h"

#include <filesystem>
#include <vector>

namespace norv::test {

// Records the documents it is asked to open and answers with `launches`.
class FakeDocumentOpener : public pole::platform::DocumentOpener {
public:
    explicit FakeDocumentOpener(bool launches) : launches_(launches) {}

    bool open(const std::filesystem::path& document) override {
        opened.push_back(document);
        return launches_;
    }

    std::vector<std::filesystem::path> opened;

private:
    bool launches_;
};

}  // namespace norv::test
