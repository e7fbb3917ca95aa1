#!/usr/bin/python3
"""Runs scripts/check-callers on a small planted tree and its compilation database."""
import json
import pathlib
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-callers"

HEADER = """\
#pragma once
#include <memory>
#include <optional>
#include <vector>
#define META_MEMBERS public: static int metaIndex();
namespace pole {
class Base {
public:
    virtual ~Base() = default;
    virtual int shape() const = 0;
    virtual int drawnThroughTheOverride() const = 0;
};
class Thing : public Base {
    META_MEMBERS
public:
    Thing() = default;
    int used() const;
    int usedInside() const;
    int reachedByInner() const { return 4; }
    int reachedByInnerLater() const { return 5; }
    struct Inner {
        int reach(const Thing& thing) const { return thing.reachedByInner(); }
        int reachLater(const Thing& thing) const;
    };
    int onlyTests() const;
    static int onlyTestsStatic();
    int shape() const override;
    int drawnThroughTheOverride() const override;
    int takenByAddress() const;
    bool operator==(const Thing&) const;
    std::vector<int>::const_iterator begin() const;
    std::vector<int>::const_iterator end() const;
private:
    int hidden() const;
    std::vector<int> values_;
};
template <typename T>
class Box {
public:
    T value() const { return value_; }
    T onlyTestsInTemplate() const { return value_; }
private:
    T value_{};
};
template <typename T>
int dependentCall(const T& t) { return t.reachedByName(); }
struct Named { int reachedByName() const { return 1; } };
int freeUsed();
int freeOnlyTests();
inline int inlineUnused() { return 3; }
// Constructors: made directly, through make_shared, through emplace_back,
// through a template given the class (a function's, a member's), in place
// in an optional, by an implicit conversion, one only the tests use, and
// default constructors, copies and moves, which are never listed.
struct Plain { explicit Plain(int v) : value(v) {} int value; };
class Shared { public: Shared(int, int) {} };
class Emplaced { public: Emplaced(int, int) {} };
class TestsOnly { public: TestsOnly() = default; explicit TestsOnly(int) {} };
class Entered { public: explicit Entered(int) {} };
class Entered2 { public: explicit Entered2(int) {} };
struct Converted { Converted(const std::vector<int>& v) : size(v.size()) {} std::size_t size; };
inline std::size_t take(const Converted& c) { return c.size; }
class Optioned { public: explicit Optioned(int) {} };
template <typename T, typename... Args>
std::unique_ptr<T> enter(Args&&... args) { return std::make_unique<T>(static_cast<Args&&>(args)...); }
struct Host {
    template <typename T, typename... Args>
    std::unique_ptr<T> enter(Args&&... args) { return std::make_unique<T>(static_cast<Args&&>(args)...); }
};
class Copied {
public:
    explicit Copied(int) {}
    Copied(const Copied&) {}
    Copied(Copied&&) noexcept {}
    explicit Copied(double) = delete;
};
}
"""

SOURCE = """\
#include "A/Thing.h"
namespace pole {
int Thing::metaIndex() { return 0; }
int Thing::used() const { return hidden() + usedInside(); }
int Thing::usedInside() const { return [this] { return hidden(); }(); }
int Thing::Inner::reachLater(const Thing& thing) const { return thing.reachedByInnerLater(); }
int Thing::onlyTests() const { return 1; }
int Thing::onlyTestsStatic() { return 1; }
int Thing::shape() const { return 2; }
int Thing::drawnThroughTheOverride() const { return 2; }
int Thing::takenByAddress() const { return 2; }
int Thing::hidden() const { return 0; }
bool Thing::operator==(const Thing&) const { return true; }
std::vector<int>::const_iterator Thing::begin() const { return values_.begin(); }
std::vector<int>::const_iterator Thing::end() const { return values_.end(); }
int freeUsed() { return 0; }
int freeOnlyTests() { return 0; }
}
"""

PROGRAM = """\
#include "A/Thing.h"
int main() {
    pole::Thing thing;
    const pole::Base& base = thing;
    int sum = thing.used() + base.shape() + thing.drawnThroughTheOverride() + pole::freeUsed();
    auto pointer = &pole::Thing::takenByAddress;
    sum += (thing.*pointer)();
    for (int value : thing) sum += value;
    sum += pole::Box<int>().value();
    sum += pole::dependentCall(pole::Named());
    sum += pole::Thing::Inner().reach(thing) + pole::Thing::Inner().reachLater(thing);
    sum += pole::Plain(1).value + (std::make_shared<pole::Shared>(1, 2) != nullptr);
    std::vector<pole::Emplaced> made;
    made.emplace_back(1, 2);
    sum += (pole::enter<pole::Entered>(3) != nullptr) + (pole::Host().enter<pole::Entered2>(3) != nullptr);
    sum += std::optional<pole::Optioned>(4).has_value();
    sum += static_cast<int>(pole::take(std::vector<int>{1, 2}));
    pole::TestsOnly plain;
    pole::Copied copied(1);
    return sum + static_cast<int>(made.size()) + (&plain != nullptr) + (&copied != nullptr);
}
"""

TEST = """\
#include "A/Thing.h"
int main() {
    pole::Thing thing;
    const pole::TestsOnly only(3);
    return thing.onlyTests() + thing.usedInside() + pole::Thing::onlyTestsStatic() + pole::freeOnlyTests()
        + pole::Box<int>().onlyTestsInTemplate() + pole::inlineUnused() + (thing == thing) + (&only != nullptr);
}
"""

EXPECTED = {
    "src/A/Thing.h: Thing::onlyTests",
    "src/A/Thing.h: Thing::onlyTestsStatic",
    "src/A/Thing.h: Box::onlyTestsInTemplate",
    "src/A/Thing.h: pole::freeOnlyTests",
    "src/A/Thing.h: pole::inlineUnused",
    # Public, but only the class itself (a member, a nested class) calls them.
    "src/A/Thing.h: Thing::usedInside",
    "src/A/Thing.h: Thing::reachedByInner",
    "src/A/Thing.h: Thing::reachedByInnerLater",
    "src/A/Thing.h: TestsOnly::TestsOnly",
}


def entries(output: str) -> set[str]:
    found = set()
    for line in output.splitlines():
        if " is declared public" in line:
            place, name = line.split(" is declared public")[0].split(": ", 1)
            found.add(f"{place.rsplit(':', 1)[0]}: {name}")
    return found


@unittest.skipUnless(shutil.which("c++"), "needs a compiler")
class CheckCallers(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="check-callers-"))
        self.addCleanup(shutil.rmtree, self.root)
        build = self.root / "build"
        files = {"src/A/Thing.h": HEADER, "src/A/Thing.cpp": SOURCE, "tools/main.cpp": PROGRAM,
                 "tests/ThingTest.cpp": TEST}
        for name, text in files.items():
            (self.root / name).parent.mkdir(parents=True, exist_ok=True)
            (self.root / name).write_text(text)
        build.mkdir()
        database = [{"directory": str(build), "file": str(self.root / name),
                     "command": f"c++ -std=c++20 -I{self.root / 'src'} -o {name}.o -c {self.root / name}"}
                    for name in files if name.endswith(".cpp")]
        (build / "compile_commands.json").write_text(json.dumps(database))
        self.build = build

    def run_check(self, *options: str) -> subprocess.CompletedProcess:
        return subprocess.run([str(SCRIPT), "--source", str(self.root), "--jobs", "2", *options, str(self.build)],
                              capture_output=True, text=True)

    def test_functions_only_tests_call_are_listed_and_the_rest_are_not(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(entries(result.stderr), EXPECTED)

    def test_a_unit_that_does_not_parse_fails_the_check(self):
        (self.root / "src/A/Thing.cpp").write_text(SOURCE + "int broken( {\n")
        result = self.run_check()
        self.assertEqual(result.returncode, 2)
        self.assertIn("does not parse", result.stderr)


if __name__ == "__main__":
    unittest.main()
