#include "Platform/CryptoThreadScope.h"
#include "Platform/Guid.h"
#include "Platform/Sha256.h"

#include <openssl/crypto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// OpenSSL's live allocations, counted through its allocator hooks, which take
// effect only before its first allocation (hence at static initialisation).
std::atomic<long> live{0};

void* countedMalloc(std::size_t size, const char*, int) {
    void* block = std::malloc(size);
    if (block) ++live;
    return block;
}

// OpenSSL sends only resizes of live blocks here.
void* countedRealloc(void* block, std::size_t size, const char*, int) { return std::realloc(block, size); }

void countedFree(void* block, const char*, int) {
    if (block) --live;
    std::free(block);
}

const bool hooked = CRYPTO_set_mem_functions(countedMalloc, countedRealloc, countedFree) == 1;

void useCrypto() {
    EXPECT_TRUE(pole::platform::isGuidText(pole::platform::newGuid()));
    pole::Sha256Hasher hasher = pole::openSha256();
    hasher.update("abc", 3);
    EXPECT_EQ(hasher.finish()[0], 0xBA);
}

TEST(CryptoThreadScope, ReleasesTheThreadsStateWhileTheThreadLives) {
    ASSERT_TRUE(hooked) << "OpenSSL allocated before the hooks";
    useCrypto();  // the process-wide state is made here, once
    const long before = live;

    // Two rounds on one thread: the second use after a release starts afresh.
    long during[2] = {};
    long after[2] = {};
    std::promise<void> released[2];
    std::promise<void> next[2];
    std::thread worker([&] {
        for (int round = 0; round < 2; ++round) {
            {
                const pole::platform::CryptoThreadScope scope;
                useCrypto();
                during[round] = live;
            }
            released[round].set_value();
            next[round].get_future().wait();
        }
    });
    for (int round = 0; round < 2; ++round) {
        released[round].get_future().wait();
        after[round] = live;
        next[round].set_value();
    }
    worker.join();

    for (int round = 0; round < 2; ++round) {
        EXPECT_GT(during[round], before) << "round " << round << ": the thread had state of its own";
        EXPECT_EQ(after[round], before) << "round " << round << ": the thread's state outlived the scope";
    }
}

}  // namespace
