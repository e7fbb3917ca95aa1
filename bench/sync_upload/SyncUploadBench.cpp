// Uploads a sparse backup file of the largest size sent (2 GiB, or the size
// given) to the sync test server over TLS on the loopback, and reports the
// time and this process's peak resident memory before and after, which must
// stay about the same whatever the size: the body streams through a fixed
// buffer.
//
// usage: bench_sync_upload [bytes]   (needs python3 and openssl)
//
// In a build with AddressSanitizer, run it with
// ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0: the
// sanitizer otherwise keeps up to 256 MB of freed TLS buffers resident, which
// shows as growth that is not the upload's.

#include "Configuration/Files.h"
#include "Platform/ChildProcess.h"
#include "Platform/CurlHttpsTransport.h"
#include "Sync/SyncCredentials.h"
#include "Sync/SyncTransport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t size = argc > 1 ? std::stoull(argv[1]) : pole::sync::maxSyncBodyBytes;
    std::string pattern = (fs::temp_directory_path() / "norv-sync-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path work = pattern;
    const fs::path source = NORV_SOURCE_DIR;
    const fs::path certs = work / "certs";
    const std::string make = "'" + (source / "tests/Sync/peer/make-certificates").string() + "' '" + certs.string() + "'";
    if (std::system(make.c_str()) != 0) return 1;

    const std::string key(64, '5');
    pole::platform::ChildProcess peer("/usr/bin/python3",
                                      {"python3", (source / "tests/Sync/peer/sync_peer.py").string(), work.string(),
                                       (certs / "good.pem").string(), (certs / "good.key").string(), key,
                                       "BENCH:1234:Bench User"});
    for (int i = 0; i < 200 && !fs::exists(work / "port"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::setenv("no_proxy", "127.0.0.1", 1);

    pole::SyncSettings settings;
    settings.host = u"127.0.0.1";
    settings.path = u"/norv/sync";
    settings.port = static_cast<std::uint16_t>(std::stoi(readText(work / "port")));
    settings.apiKey = key;
    pole::platform::CurlHttpsTransport transport(pole::platform::CurlHttpsTrust{certs / "ca.pem"});
    pole::sync::authenticate(transport, settings, "BENCH", "1234");

    const fs::path upload = work / "SYNC010725.norvbackup";
    std::ofstream(upload).close();
    fs::resize_file(upload, size);  // sparse: reads as zeros
    const long before = peakResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    const pole::sync::Fields answer = pole::sync::post(transport, settings, "prepare", {{"inspector", "Bench"}}, upload);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = peakResidentKiB();
    const bool digestMatches = answer.at("digest") == pole::sha256File(upload);

    std::cout << "uploaded " << size << " bytes in " << seconds << " s ("
              << static_cast<double>(size) / seconds / 1048576.0 << " MiB/s)\n"
              << "peak resident memory: " << before << " KiB before the upload, " << after << " KiB after\n"
              << "server digest " << (digestMatches ? "matches" : "DIFFERS") << "\n";
    peer.kill();
    fs::remove_all(work);
    return digestMatches ? 0 : 1;
}
