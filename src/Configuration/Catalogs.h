#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// A wood species or preservative: a code of 1-16 characters of [A-Z0-9-]
// and a name of 1-512 bytes.
struct Brand {
    std::string code;
    std::string name;
    bool operator==(const Brand&) const = default;
};

}  // namespace pole

namespace pole::config {

struct Customer {
    std::string name;
    std::string addressLine1;
    std::optional<std::string> addressLine2;  // only when given and not empty
    std::string city;
    std::string state;
    std::string zipCode;
    bool operator==(const Customer&) const = default;
};

struct BrandCatalog {
    std::string kind;  // "species" or "preservative"
    std::string source;
    std::string version;
    std::vector<Brand> brands;
};

struct CommentAbbreviation {
    std::string id;
    std::string definition;  // trimmed
    bool operator==(const CommentAbbreviation&) const = default;
};

// Each reader resolves the file in force for the default path it is given
// and throws one fixed sentence for every problem of that file.
std::vector<Customer> readCustomers(const std::filesystem::path& defaultPath);
BrandCatalog readBrandCatalog(const std::filesystem::path& defaultPath, const std::string& kind);
std::vector<CommentAbbreviation> readCommentAbbreviations(const std::filesystem::path& defaultPath);

}  // namespace pole::config
