#pragma once
// utils: bit-string helpers of the population.

#include <string>
#include <vector>

class utils {
public:
    /// Value of a text of '0'/'1' with its first character most significant; other characters add
    /// nothing; −1 for none (null).
    static int binaryValue(const std::string* s);
    static int binaryValue(const std::string& s) { return binaryValue(&s); }
    /// Sum of 2^i over the positions i holding 1 (first element least significant); −1 for none.
    static int convertFromBinaryValue(const std::vector<int>* s);
    static int convertFromBinaryValue(const std::vector<int>& s) { return convertFromBinaryValue(&s); }
    /// The text reversed character by character.
    static std::string reverse(const std::string& s1);
    /// Empty text when `id` ≥ the length of `str` (or negative); otherwise `str` with the character at
    /// `id` replaced by `ch`.
    static std::string replaceChar(const std::string& str, int id, const std::string& ch);
    /// Same length and equal elements in order.
    static bool arrayCompare(const std::vector<int>& a, const std::vector<int>& b);
};
