#pragma once

namespace pole {

// What the cadastral location check needs of the store: the verified
// cadastral geometry.
class ICadastralProvider {
public:
    virtual ~ICadastralProvider() = default;
};

// What the groundline check needs of the store: circumference standards.
class IStandardsProvider {
public:
    virtual ~IStandardsProvider() = default;
};

}  // namespace pole
