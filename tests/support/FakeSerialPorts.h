#pragma once

#include "Platform/SerialPort.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace norv::test {

// How one fake serial line behaves.
struct FakeLine {
    unsigned rate = 9600;     // as found when opened
    unsigned answerRate = 0;  // `answer` arrives only at this rate (0: never)
    std::string answer{};     // one read's worth, every 10 ms
    std::set<unsigned> refusedRates{};
    std::deque<std::string> chunks{};  // arrive first, one per read, at any rate
    int openError = 0;               // errno of every open
    int readError = 0;               // errno of reads once the chunks are used up
};

// Serial ports in memory, named by COM name, held exclusively like the real
// ones. Reads wait on the WakeEvent they are given.
class FakeSerialPorts : public pole::platform::SerialPorts {
public:
    void add(const std::string& port, FakeLine line);
    std::unique_ptr<pole::platform::SerialPort> open(const std::string& port) override;

    // Makes opens wait until releaseOpens().
    void holdOpens();
    void releaseOpens();

    // What was done to a port so far.
    std::vector<unsigned> configured(const std::string& port) const;  // rates accepted, in turn
    int opens(const std::string& port) const;
    int inputClears(const std::string& port) const;
    unsigned rate(const std::string& port) const;
    bool isOpen(const std::string& port) const;

private:
    class Port;
    struct State {
        FakeLine line;
        std::vector<unsigned> configured;
        int opens = 0;
        int inputClears = 0;
        bool open = false;
    };

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    std::map<std::string, State> ports_;
};

}  // namespace norv::test
