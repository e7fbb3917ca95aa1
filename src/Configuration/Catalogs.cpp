#include "Configuration/Catalogs.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Text.h"
#include "Configuration/XmlStream.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace pole::config {
namespace {

// Thrown inside a reader for any problem; the reader turns it into its sentence.
struct CatalogProblem {};

void require(bool condition) {
    if (!condition) throw CatalogProblem{};
}

std::string attribute(const XmlStream& xml, const std::string& name) {
    for (auto& [key, value] : xml.attributes()) {
        if (key == name) return value;
    }
    return {};
}

bool hasAttribute(const XmlStream& xml, const std::string& name) {
    const auto all = xml.attributes();
    return std::ranges::any_of(all, [&](const auto& pair) { return pair.first == name; });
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

std::string readCustomerAttribute(const XmlStream& xml, const char* name) {
    std::string value = attribute(xml, name);
    require(value.size() <= 512 && value.find_first_of("\r\n\t") == std::string::npos);
    return value;
}

}  // namespace

std::vector<Customer> readCustomers(const std::filesystem::path& defaultPath) {
    const std::filesystem::path path = configurationFilePath(defaultPath);
    return readOrThrow<std::vector<Customer>>(
        [&] {
            std::vector<Customer> customers;
            CatalogShape shape{"Customers", "Customer", {}, {}, {}, {}};
            shape.onRoot = [](const XmlStream& xml) { require(readCustomerAttribute(xml, "version") == "1"); };
            shape.onEntry = [&](const XmlStream& xml) {
                Customer customer;
                customer.name = readCustomerAttribute(xml, "name");
                customer.addressLine1 = readCustomerAttribute(xml, "addressLine1");
                std::string line2 = readCustomerAttribute(xml, "addressLine2");
                if (!line2.empty()) customer.addressLine2 = std::move(line2);
                customer.city = readCustomerAttribute(xml, "city");
                customer.state = readCustomerAttribute(xml, "state");
                customer.zipCode = readCustomerAttribute(xml, "zipCode");
                require(customer.name.find_first_not_of(' ') != std::string::npos);
                require(std::ranges::none_of(customers, [&](const Customer& c) { return c.name == customer.name; }));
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
            CatalogShape shape{species ? "PoleSpecies" : "PolePreservatives", species ? "Species" : "Preservative",
                               {}, {}, {}, {}};
            shape.onRoot = [&](const XmlStream& xml) {
                catalog.source = attribute(xml, "source");
                catalog.version = attribute(xml, "version");
            };
            shape.onEntry = [&](const XmlStream& xml) {
                Brand brand{attribute(xml, "code"), attribute(xml, "name")};
                require(isCode(brand.code));
                require(!brand.name.empty() && brand.name.size() <= 512 && !isXmlWhiteSpace(brand.name));
                require(std::ranges::none_of(catalog.brands, [&](const Brand& b) { return b.code == brand.code; }));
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
            std::string id;
            std::string definition;
            CatalogShape shape{"PoleInspectionCodes", "Code", {}, {}, {}, {}};
            shape.onEntry = [&](const XmlStream& xml) {
                require(!xml.isEmptyElement() && hasAttribute(xml, "id"));
                id = attribute(xml, "id");
                require(isCode(id));
                definition.clear();
            };
            shape.onText = [&](const XmlStream& xml) { definition += xml.value(); };
            shape.onEntryEnd = [&] {
                require(definition.size() <= 512);
                std::string trimmed = trim(definition);
                require(!trimmed.empty());
                const auto same = std::ranges::find_if(codes, [&](const auto& c) { return c.id == id; });
                if (same == codes.end()) codes.push_back({id, std::move(trimmed)});
                else require(same->definition == trimmed);
            };
            walkCatalog(path, shape);
            return codes;
        },
        "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax.");
}

}  // namespace pole::config
