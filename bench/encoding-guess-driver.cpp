// SPDX-License-Identifier: MIT
// Runs the encoding guess on the fields that bench/encoding-guess.py writes, one tag a line:
//   FIELD-HEX[,FIELD-HEX...]
// and prints a line for each: the best reading's encoding, its Windows-1251 bytes (hex, fields
// joined by ","), its score and the score of the best reading that would leave other bytes.
#include "text/EncodingGuess.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

} // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (start <= line.size()) {
            const std::size_t comma = line.find(',', start);
            const std::size_t end = comma == std::string::npos ? line.size() : comma;
            fields.push_back(FromHex(line.substr(start, end - start)));
            start = end + 1;
        }
        const quillmark::EncodingGuess guess = quillmark::GuessEncoding(fields, 0.0);
        const quillmark::EncodingReading& best = guess.readings.front();
        double rival = 0;
        for (std::size_t i = 1; i < guess.readings.size(); ++i) {
            const quillmark::EncodingReading& other = guess.readings[i];
            if (!(best.reversible && other.reversible && other.windows1251 == best.windows1251))
                rival = std::max(rival, other.score);
        }
        std::string joined;
        for (std::size_t i = 0; i < best.windows1251.size(); ++i)
            joined += (i ? "," : "") + ToHex(best.windows1251[i]);
        std::cout << quillmark::TextEncodingName(best.encoding) << '\t' << joined << '\t' << best.score << '\t' << rival << '\n';
    }
    return 0;
}
