/*
 * The destructor frees OpenSSL's state for whichever thread runs it.
 */
#include "Platform/CryptoThreadScope.h"

#include <openssl/crypto.h>

namespace pole::platform {

CryptoThreadScope::~CryptoThreadScope() { OPENSSL_thread_stop(); }

}  // namespace pole::platform
