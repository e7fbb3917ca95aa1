#include "Platform/PrivateFiles.h"

#include <sys/stat.h>

namespace pole::platform {

void createFilesOwnerOnly() {
    ::umask(S_IRWXG | S_IRWXO);
}

}  // namespace pole::platform
