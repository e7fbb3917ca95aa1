#pragma once

namespace pole::platform {

// OpenSSL keeps state for each thread that uses it (random generators, error
// queue) and frees it only when the thread ends. A pool thread outlives the
// work it runs, and at process exit its end can come after OpenSSL's own
// clean-up has run, so that state is never freed. Work that uses OpenSSL on
// a pool thread holds one of these; its end releases the thread's state at
// once. Later use on the same thread starts afresh.
class CryptoThreadScope {
public:
    CryptoThreadScope() = default;
    ~CryptoThreadScope();
    CryptoThreadScope(const CryptoThreadScope&) = delete;
    CryptoThreadScope& operator=(const CryptoThreadScope&) = delete;
};

}  // namespace pole::platform
