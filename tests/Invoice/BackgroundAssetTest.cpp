/*
 * Checks the rules for an invoice background image: its stored hash, its PNG header and its limits
 * in bytes and pixels. Assets are built by pngOfSize and backgroundOf, which yield a matching
 * hash, and are then spoilt in one respect, so that the message shows which rule refused them.
 */
#include "Invoice/BackgroundAsset.h"

#include "BackgroundPng.h"
#include "Configuration/Text.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using namespace pole::invoice;
using norv::test::backgroundOf;
using norv::test::pngOfSize;
using norv::test::refusalOf;

TEST(BackgroundAsset, HashIsLowerCaseSha256) {
    const std::string abc = "abc";
    // The published SHA-256 result for "abc", which pins both the algorithm and the lower-case hex
    // form.
    EXPECT_EQ(assetHash(std::vector<std::uint8_t>(abc.begin(), abc.end())),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(BackgroundAsset, OnlySoundPngsOfAUsableSizePass) {
    const std::string damaged = "Invalid or damaged invoice background.";
    const std::string size = "Invoice background must be 100-6000 pixels and at most 24 megapixels.";
    auto upperCaseHash = backgroundOf(pngOfSize(612, 792));
    // The digits still name the same hash, so this case fails on letter case alone.
    std::transform(upperCaseHash.hash.begin(), upperCaseHash.hash.end(), upperCaseHash.hash.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto jpeg = pngOfSize(612, 792);
    // backgroundOf hashes these altered bytes later, so the hash matches and just the signature is
    // wrong.
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    auto shortPng = pngOfSize(612, 792);
    shortPng.resize(minBackgroundBytes - 1);
    auto headerOnly = pngOfSize(100, 100);
    // Signature 8, chunk length 4, type 4, width 4 and height 4 make 24 bytes, the shortest prefix
    // that holds both dimensions.
    headerOnly.resize(24);
    auto wrongHash = backgroundOf(pngOfSize(612, 792));
    // Replaces the bytes but keeps the hash of the 612 x 792 image.
    wrongHash.png = pngOfSize(612, 793);
    struct Case {
        const char* what;
        BackgroundAsset asset;
        std::string message;
    };
    // The limits are inclusive: 6000 x 4000 is exactly 24 million pixels. The byte cases subtract
    // 57 because the signature (8), header chunk (25), frame of the padding chunk (12) and end
    // chunk (12) surround the padding.
    const std::vector<Case> cases{
        {"smallest", backgroundOf(pngOfSize(100, 100)), "(no error)"},
        {"24 megapixels", backgroundOf(pngOfSize(6000, 4000)), "(no error)"},
        {"24 bytes", backgroundOf(headerOnly), "(no error)"},
        {"99 wide", backgroundOf(pngOfSize(99, 4000)), size},
        {"99 high", backgroundOf(pngOfSize(4000, 99)), size},
        {"6001 wide", backgroundOf(pngOfSize(6001, 100)), size},
        {"25 megapixels", backgroundOf(pngOfSize(5000, 5000)), size},
        {"JPEG bytes", backgroundOf(jpeg), damaged},
        {"upper-case hash", upperCaseHash, damaged},
        {"bytes of another hash", wrongHash, damaged},
        {"23 bytes", backgroundOf(shortPng), damaged},
        {"32 MiB", backgroundOf(pngOfSize(612, 792, maxBackgroundBytes - 57)), "(no error)"},
        {"one byte over 32 MiB", backgroundOf(pngOfSize(612, 792, maxBackgroundBytes - 56)), damaged},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { checkBackground(c.asset); }), c.message) << c.what;
}

}  // namespace
