#pragma once

#include <functional>
#include <utility>

namespace pole {

// Sets a guard flag for as long as it lives, and clears it however the
// scope ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : FlagScope([&flag](bool on) { flag = on; }) {}
    // A flag kept behind a setter: set(true) now, set(false) at the end.
    explicit FlagScope(std::function<void(bool)> set) : set_(std::move(set)) { set_(true); }
    ~FlagScope() { set_(false); }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    std::function<void(bool)> set_;
};

}  // namespace pole
