/*
 * Converts between bit strings, bit vectors and integers, and offers small text and vector
 * helpers. The two conversions read opposite ends first: the text "110" gives 6, while the vector
 * 1, 1, 0 gives 3.
 */
#include "population/agents/utils.h"

#include "platform/core/Reflect.h"

int utils::binaryValue(const std::string* s) {
    if (!s) return -1;
    std::string r = reverse(*s);
    int value = 0;
    // After the reversal index i is the power of two, so a '1' must lie within the last 31
    // characters to fit an int.
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i] == '1') value += 1 << i;
    return value;
}

int utils::convertFromBinaryValue(const std::vector<int>* s) {
    if (!s) return -1;
    int value = 0;
    for (size_t i = 0; i < s->size(); ++i)
        if ((*s)[i] == 1) value += 1 << i;
    return value;
}

std::string utils::reverse(const std::string& s1) {
    return std::string(s1.rbegin(), s1.rend());
}

std::string utils::replaceChar(const std::string& str, int id, const std::string& ch) {
    if (id < 0 || static_cast<size_t>(id) >= str.size()) return {};
    // For the last index substr starts at the text's end, which is allowed and yields an empty
    // tail.
    return str.substr(0, id) + ch + str.substr(id + 1);
}

bool utils::arrayCompare(const std::vector<int>& a, const std::vector<int>& b) {
    return a == b;
}

namespace {
int binaryValueOp(std::string s) {
    return utils::binaryValue(s);
}
std::string reverseOp(std::string s) {
    return utils::reverse(s);
}
}  // namespace

HP_REFLECT(utils).staticOp("binaryValue", &binaryValueOp).staticOp("reverse", &reverseOp);
