#pragma once
// Parsing JSON that comes from outside (content files, settings, downloads) with a bound on nesting.
// The parser itself does not recurse, but every reader walking the result does, and a few bytes of
// "[[[[..." would otherwise exhaust the stack.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace hp {

/// Objects and arrays nested deeper than this are refused. Real files nest a handful of levels; a
/// scene's object tree of a few dozen levels costs three JSON levels per object level.
inline constexpr int kMaxJsonDepth = 512;

/// Parses `text`; on failure returns a discarded value and sets `error` to a one-line reason
/// ("nested deeper than 512 levels", or the parser's message). Numbers too large for a double fail too.
inline nlohmann::json parseJsonText(std::string_view text, std::string* error = nullptr,
                                    int maxDepth = kMaxJsonDepth) {
    struct TooDeep {};
    try {
        return nlohmann::json::parse(
            text.begin(), text.end(),
            [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
                if ((event == nlohmann::json::parse_event_t::object_start ||
                     event == nlohmann::json::parse_event_t::array_start) &&
                    depth >= maxDepth)
                    throw TooDeep{};
                return true;
            });
    } catch (const TooDeep&) {
        if (error) *error = "nested deeper than " + std::to_string(maxDepth) + " levels";
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
    }
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

}  // namespace hp
