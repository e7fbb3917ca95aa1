#pragma once

#include <random>
#include <string>
#include <vector>

namespace norv::test {

// Damaged forms of a valid text, the same on every run: every other one a
// truncation, the rest three bytes replaced by characters of `alphabet`.
inline std::vector<std::string> damagedTexts(const std::string& valid, const std::string& alphabet, unsigned seed,
                                             int count = 4000) {
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (int round = 0; round < count; ++round) {
        std::string text = valid.substr(0, random() % (valid.size() + 1));
        if (round % 2) {
            text = valid;
            for (int edit = 0; edit < 3; ++edit) text[random() % text.size()] = alphabet[random() % alphabet.size()];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace norv::test
