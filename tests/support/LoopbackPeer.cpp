/*
 * Runs a Python peer as a child process and learns its port from a file the peer writes. The
 * certificates are made on first use and shared by trust() and the constructor, so a client checks
 * against the CA from the same set the peer serves.
 */
#include "LoopbackPeer.h"

#include <chrono>
#include <mutex>
#include <stdexcept>

namespace norv::test {
namespace {

namespace fs = std::filesystem;

// The certificates, made once for the test program.
const fs::path& certificates() {
    static TempDir folder;
    static std::once_flag once;
    // If the script fails, the exception leaves the flag unset and the next call tries again.
    std::call_once(once, [] {
        const fs::path script = sourceDir() / "tests" / "Sync" / "peer" / "make-certificates";
        const CommandResult made = runCommand(shellQuote(script.string()) + " " + shellQuote(folder.path().string()));
        if (made.exitCode != 0) throw std::runtime_error("making the test certificates failed");
    });
    return folder.path();
}

}  // namespace

pole::platform::CurlHttpsTrust LoopbackPeer::trust() { return {certificates() / "ca.pem"}; }

LoopbackPeer::LoopbackPeer(const fs::path& script, const std::string& certificate,
                           const std::vector<std::string>& arguments, const std::string& failure) {
    const fs::path certs = certificates();
    std::vector<std::string> argv{"python3", script.string(), folder_.path().string(),
                                  (certs / (certificate + ".pem")).string(), (certs / (certificate + ".key")).string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<pole::platform::ChildProcess>("/usr/bin/python3", argv);
    const fs::path portFile = folder_ / "port";
    // The port file is the sign that the peer listens, so it is waited for before the port is
    // read.
    if (!pollUntil([&] { return fs::exists(portFile); }, std::chrono::seconds(20))) throw std::runtime_error(failure);
    port_ = static_cast<std::uint16_t>(std::stoi(readFile(portFile)));
}

// Runs before the members are destroyed, so the kill is sent while folder_ still exists.
LoopbackPeer::~LoopbackPeer() { process_->kill(); }

}  // namespace norv::test
