#include "Records/CadastralStore.h"

#include "Records/Database.h"
#include "Records/Statement.h"

#include <cstdint>
#include <utility>

namespace pole {

std::vector<CadastralFeature> CadastralStore::cadastralFeatures() const {
    sqlite3* const connection = database_.connection();
    std::vector<std::pair<std::int64_t, CadastralFeature>> kept;
    {
        Statement statement(connection,
                            "SELECT f.id,f.township,f.township_direction,f.range_number,f.range_direction,f.section,"
                            "f.side,f.geometry_type,r.provenance,r.version FROM cadastral_features f JOIN "
                            "reference_sets r ON r.id=f.set_id WHERE r.verification='Verified' AND "
                            "r.category='cadastral'");
        while (statement.stepRow()) {
            CadastralFeature feature;
            feature.location.township = static_cast<std::int32_t>(statement.columnInt64(1));
            feature.location.township_direction = statement.columnText(2);
            feature.location.range_number = static_cast<std::int32_t>(statement.columnInt64(3));
            feature.location.range_direction = statement.columnText(4);
            feature.location.section = static_cast<std::int32_t>(statement.columnInt64(5));
            feature.location.side = statement.columnText(6);
            feature.quarter = statement.columnText(7) == "Quarter";
            feature.provenance = statement.columnText(8);
            feature.version = statement.columnText(9);
            if ((feature.location.side.size() == 2) == feature.quarter)
                kept.emplace_back(statement.columnInt64(0), std::move(feature));
        }
    }
    std::vector<CadastralFeature> features;
    Statement vertices(connection,
                       "SELECT latitude,longitude FROM cadastral_vertices WHERE feature_id=? ORDER BY sequence");
    for (auto& [id, feature] : kept) {
        sqlite3_reset(vertices.handle());
        vertices.bindInt64(1, id);
        while (vertices.stepRow()) feature.vertices.push_back({vertices.columnDouble(0), vertices.columnDouble(1)});
        features.push_back(std::move(feature));
    }
    return features;
}

}  // namespace pole
