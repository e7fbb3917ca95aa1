#pragma once

#include <string>
#include <string_view>

namespace pole {

struct InstallFailureNotice {
    std::string title;
    std::string text;
    bool operator==(const InstallFailureNotice&) const = default;
};

// The message that ends a failed configuration install. Once the new
// version is active, a failure to reload it must not claim that nothing was
// installed: the user is asked to restart instead.
InstallFailureNotice installFailureNotice(bool installed, std::string_view reason);

}  // namespace pole
