/*
 * Hands out one shared engine, made on first use, whose create returns nullptr.
 */
#include "Platform/AccessEngine.h"

namespace pole::platform {

AutomationObjectPtr MissingAccessEngine::create(std::string_view) { return nullptr; }

AccessEngine& systemAccessEngine() {
    static MissingAccessEngine engine;
    return engine;
}

}  // namespace pole::platform
