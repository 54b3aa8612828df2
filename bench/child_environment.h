// The environment a benchmark hands a program it spawns: its own, with some settings
// replaced or added. Shared by the benchmarks that start the game from outside.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// This process's environment with each NAME=VALUE of `settings` in place of any NAME.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
            return text.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0;
        });
        if (!replaced) result.push_back(text);
    }
    result.insert(result.end(), settings.begin(), settings.end());
    return result;
}

// Null-terminated pointers into `strings`, as exec wants its argv and envp.
inline std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
