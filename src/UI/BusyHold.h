#pragma once

#include <memory>
#include <utility>

namespace pole {

// One holder of a busy state: the state stays busy while any holder lives,
// so an inner holder's end leaves an outer one's work busy. The count it
// holds outlives its owner, so a holder kept by a suspended coroutine ends
// safely after the owner is gone. An empty holder holds nothing.
class [[nodiscard]] BusyHold {
public:
    BusyHold() = default;
    BusyHold(BusyHold&& other) noexcept : count_(std::move(other.count_)) {}
    BusyHold& operator=(BusyHold&& other) noexcept {
        if (this != &other) {
            release();
            count_ = std::move(other.count_);
        }
        return *this;
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;
    ~BusyHold() { release(); }

    // Ends this hold now (the state stays busy while others hold it).
    void release() {
        if (count_) --*count_;
        count_.reset();
    }

private:
    friend class BusyCount;
    explicit BusyHold(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }

    std::shared_ptr<int> count_;
};

// The busy state an owner keeps: busy while any hold it gave lives.
class BusyCount {
public:
    BusyCount() = default;
    BusyCount(const BusyCount&) = delete;
    BusyCount& operator=(const BusyCount&) = delete;
    bool busy() const { return *count_ > 0; }
    BusyHold hold() { return BusyHold(count_); }

private:
    std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

}  // namespace pole
