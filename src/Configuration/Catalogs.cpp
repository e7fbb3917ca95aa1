#include "Configuration/Catalogs.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Text.h"
#include "Configuration/XmlStream.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace pole::config {
namespace {

// Thrown inside a reader for any problem; the reader turns it into its sentence.
struct CatalogProblem {};

void require(bool condition) {
    if (!condition) throw CatalogProblem{};
}

using Attributes = XmlStream::Attributes;

const std::string* findAttribute(const Attributes& attributes, std::string_view name) {
    const auto found = std::ranges::find_if(attributes, [&](const auto& pair) { return pair.first == name; });
    return found == attributes.end() ? nullptr : &found->second;
}

std::string attribute(const Attributes& attributes, std::string_view name) {
    const std::string* value = findAttribute(attributes, name);
    return value ? *value : std::string();
}

bool isCode(const std::string& code) {
    return !code.empty() && code.size() <= 16 && std::ranges::all_of(code, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Handles for one catalog: the root, each entry element and each text node
// outside the root's structure. Depth and root rules are common to all three.
struct CatalogShape {
    std::string rootName;
    std::string entryName;
    std::function<void(const XmlStream&)> onRoot;
    std::function<void(const XmlStream&)> onEntry;
    std::function<void(const XmlStream&)> onText;
    std::function<void()> onEntryEnd;
};

// Walks the file; returns the number of entries read.
std::size_t walkCatalog(const std::filesystem::path& path, const CatalogShape& shape) {
    XmlStream xml(path);
    bool rootSeen = false;
    bool inEntry = false;
    std::size_t entries = 0;
    while (xml.next()) {
        switch (xml.node()) {
        case XmlStream::Node::Element: {
            const int depth = xml.depth();
            const std::string name = xml.localName();
            if (depth == 0) {
                require(!rootSeen && name == shape.rootName);
                rootSeen = true;
                if (shape.onRoot) shape.onRoot(xml);
            } else {
                require(depth == 1 && name == shape.entryName);
                ++entries;
                shape.onEntry(xml);
                inEntry = !xml.isEmptyElement();
                if (!inEntry && shape.onEntryEnd) shape.onEntryEnd();
            }
            break;
        }
        case XmlStream::Node::Text:
            if (inEntry && shape.onText) shape.onText(xml);
            else require(isXmlWhiteSpace(xml.value()));
            break;
        case XmlStream::Node::EndElement:
            if (inEntry && shape.onEntryEnd) shape.onEntryEnd();
            inEntry = false;
            break;
        case XmlStream::Node::Other:
            break;
        }
    }
    require(rootSeen && entries > 0);
    return entries;
}

template <typename Result>
Result readOrThrow(const std::function<Result()>& read, const std::string& message) {
    try {
        return read();
    } catch (const CatalogProblem&) {
    } catch (const XmlStreamError&) {
    }
    throw std::runtime_error(message);
}

std::string readCustomerAttribute(const Attributes& attributes, const char* name) {
    std::string value = attribute(attributes, name);
    require(value.size() <= 512 && value.find_first_of("\r\n\t") == std::string::npos);
    return value;
}

}  // namespace

std::vector<Customer> readCustomers(const std::filesystem::path& defaultPath) {
    const std::filesystem::path path = configurationFilePath(defaultPath);
    return readOrThrow<std::vector<Customer>>(
        [&] {
            std::vector<Customer> customers;
            std::unordered_set<std::string> names;
            CatalogShape shape{"Customers", "Customer", {}, {}, {}, {}};
            shape.onRoot = [](const XmlStream& xml) {
                require(readCustomerAttribute(xml.attributes(), "version") == "1");
            };
            shape.onEntry = [&](const XmlStream& xml) {
                const Attributes& attributes = xml.attributes();
                Customer customer;
                customer.name = readCustomerAttribute(attributes, "name");
                customer.addressLine1 = readCustomerAttribute(attributes, "addressLine1");
                std::string line2 = readCustomerAttribute(attributes, "addressLine2");
                if (!line2.empty()) customer.addressLine2 = std::move(line2);
                customer.city = readCustomerAttribute(attributes, "city");
                customer.state = readCustomerAttribute(attributes, "state");
                customer.zipCode = readCustomerAttribute(attributes, "zipCode");
                require(customer.name.find_first_not_of(' ') != std::string::npos);
                require(names.insert(customer.name).second);
                customers.push_back(std::move(customer));
            };
            shape.onText = [](const XmlStream& xml) { require(isXmlWhiteSpace(xml.value())); };
            walkCatalog(path, shape);
            return customers;
        },
        "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes.");
}

BrandCatalog readBrandCatalog(const std::filesystem::path& defaultPath, const std::string& kind) {
    const std::filesystem::path path = configurationFilePath(defaultPath);
    return readOrThrow<BrandCatalog>(
        [&] {
            require(kind == "species" || kind == "preservative");
            const bool species = kind == "species";
            BrandCatalog catalog{kind, {}, {}, {}};
            std::unordered_set<std::string> codes;
            CatalogShape shape{species ? "PoleSpecies" : "PolePreservatives", species ? "Species" : "Preservative",
                               {}, {}, {}, {}};
            shape.onRoot = [&](const XmlStream& xml) {
                const Attributes& attributes = xml.attributes();
                catalog.source = attribute(attributes, "source");
                catalog.version = attribute(attributes, "version");
            };
            shape.onEntry = [&](const XmlStream& xml) {
                const Attributes& attributes = xml.attributes();
                Brand brand{attribute(attributes, "code"), attribute(attributes, "name")};
                require(isCode(brand.code));
                require(!brand.name.empty() && brand.name.size() <= 512 && !isXmlWhiteSpace(brand.name));
                require(codes.insert(brand.code).second);
                catalog.brands.push_back(std::move(brand));
            };
            shape.onText = [](const XmlStream& xml) { require(isXmlWhiteSpace(xml.value())); };
            walkCatalog(path, shape);
            return catalog;
        },
        "Cannot load " + path.filename().string() + ". Check XML syntax, unique codes, names, and file permissions.");
}

std::vector<CommentAbbreviation> readCommentAbbreviations(const std::filesystem::path& defaultPath) {
    const std::filesystem::path path = configurationFilePath(defaultPath);
    return readOrThrow<std::vector<CommentAbbreviation>>(
        [&] {
            std::vector<CommentAbbreviation> codes;
            std::unordered_map<std::string, std::size_t> positions;  // id -> index in codes
            std::string id;
            std::string definition;
            CatalogShape shape{"PoleInspectionCodes", "Code", {}, {}, {}, {}};
            shape.onEntry = [&](const XmlStream& xml) {
                const Attributes& attributes = xml.attributes();
                const std::string* found = findAttribute(attributes, "id");
                require(!xml.isEmptyElement() && found != nullptr);
                id = *found;
                require(isCode(id));
                definition.clear();
            };
            shape.onText = [&](const XmlStream& xml) { definition += xml.value(); };
            shape.onEntryEnd = [&] {
                require(definition.size() <= 512);
                std::string trimmed = trim(definition);
                require(!trimmed.empty());
                const auto [same, added] = positions.emplace(id, codes.size());
                if (added) codes.push_back({id, std::move(trimmed)});
                else require(codes[same->second].definition == trimmed);
            };
            walkCatalog(path, shape);
            return codes;
        },
        "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax.");
}

}  // namespace pole::config
