/*
 * Turns an encoded form into name and value pairs and looks values up by name. Parse cuts the text
 * at "&" and the first "=" before it decodes, so an escaped separator such as "%26" stays inside
 * its value.
 */
#include "tools/webservice/FormData.h"

#include "engine/core/HexDigit.h"

namespace quillory::webservice {

std::string DecodeFormComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // A literal plus arrives as "%2B": 2 * 16 + 11 = 43, the code of "+".
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && engine::HexDigit(text[i + 1]) >= 0 &&
                   engine::HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(engine::HexDigit(text[i + 1]) * 16 + engine::HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

FormData FormData::Parse(std::string_view encoded) {
    FormData form;
    size_t start = 0;
    // The end position itself is allowed, so a trailing "&" yields one last empty piece, which is
    // skipped.
    while (start <= encoded.size()) {
        size_t end = encoded.find('&', start);
        std::string_view pair =
            encoded.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The game sends a lone blank for an empty form.
        if (!pair.empty() && pair != " ") {
            // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
            size_t equals = pair.find('=');
            if (equals == std::string_view::npos) {
                form.pairs.emplace_back(DecodeFormComponent(pair), "");
            } else {
                form.pairs.emplace_back(DecodeFormComponent(pair.substr(0, equals)),
                                        DecodeFormComponent(pair.substr(equals + 1)));
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return form;
}

// Absent and empty differ: "a=" gives an empty string, a missing name gives nullopt.
std::optional<std::string> FormData::Get(std::string_view name) const {
    std::optional<std::string> value;
    for (const auto& [key, text] : pairs) {
        if (key == name) {
            value = text;
        }
    }
    return value;
}

} // namespace quillory::webservice
