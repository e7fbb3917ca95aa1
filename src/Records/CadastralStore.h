#pragma once

#include "Records/Cadastral.h"

#include <vector>

namespace pole {

class Database;

// The verified survey geometry stored in the database.
class CadastralStore : public ICadastralProvider {
public:
    explicit CadastralStore(const Database& database) : database_(database) {}

    std::vector<CadastralFeature> cadastralFeatures() const override;

private:
    const Database& database_;
};

}  // namespace pole
