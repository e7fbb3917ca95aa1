#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace norv::test {

// Readers refuse (or read) hostile input in well under a second, which the
// benchmarks measure; this generous limit, far above that on a loaded
// two-core machine under the sanitizers, only catches work that grows out
// of bounds (quadratic work here takes many minutes).
inline constexpr std::chrono::seconds hostileInputLimit{120};

// The what() text of the exception `f` throws, or "(no error)"; the call
// must return within hostileInputLimit.
inline std::string errorWithinLimit(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    std::string message = refusalOf<std::runtime_error>(f);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, hostileInputLimit) << "took " << took.count() << " s: " << message;
    return message;
}

// SQL that gives a database an fts5 virtual table named `name`, its schema
// text written plainly and in two disguises a text search misses.
struct VirtualTableCase {
    const char* what;
    std::string sql;
};
inline std::vector<VirtualTableCase> virtualTableCases(const std::string& name) {
    const std::string create = "CREATE VIRTUAL TABLE " + name + " USING fts5(x); INSERT INTO " + name +
                               " VALUES('x'); ";
    const auto disguised = [&](const std::string& text) {
        return create + "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=replace(sql,'VIRTUAL TABLE','" +
               text + "') WHERE name='" + name + "'; PRAGMA writable_schema=OFF";
    };
    return {{"a virtual table", create},
            {"a virtual table written with two blanks", disguised("VIRTUAL  TABLE")},
            {"a virtual table written with a comment", disguised("VIRTUAL/**/TABLE")}};
}

// Sends standard error to a file while it lives; text() is what was written.
class CapturedStandardError {
public:
    CapturedStandardError() : saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStandardError() {
        restore();
        std::fclose(file_);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) out.push_back(static_cast<char>(c));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    int saved_;
    std::FILE* file_ = nullptr;
};

}  // namespace norv::test
