/*
 * Wraps nlohmann-json so that no reply text makes a call throw. Syntax errors and allocation
 * failures both come back as null, and jsonMergeReply relies on jsonParse, so a reply that does
 * not parse leaves the target object as it was.
 */
#include "site/sitejson.h"

#include "text/numbers.h"

SiteJson jsonParse(std::string_view text) {
    try {
        // The false argument turns off exceptions on syntax errors, so a bad text comes back as a
        // discarded value instead.
        SiteJson v = SiteJson::parse(text.begin(), text.end(), nullptr, false);
        if (v.is_discarded()) return nullptr;
        return v;
    } catch (...) {  // allocation failure: the reply is simply not read
        return nullptr;
    }
}

std::string jsonText(const SiteJson& value) {
    switch (value.type()) {
        case SiteJson::value_t::string: return value.get_ref<const std::string&>();
        case SiteJson::value_t::number_integer: return std::to_string(value.get<int64_t>());
        case SiteJson::value_t::number_unsigned: return std::to_string(value.get<uint64_t>());
        // %.10g keeps ten significant digits: 0.1 reads "0.1" and 1e20 reads "1e+20".
        case SiteJson::value_t::number_float: return cFormat("%.10g", value.get<double>());
        case SiteJson::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case SiteJson::value_t::array: return "[" + std::to_string(value.size()) + "]";
        case SiteJson::value_t::object: return "{" + std::to_string(value.size()) + "}";
        default: return "null";
    }
}

std::string jsonMemberText(const SiteJson& value, const std::string& name) {
    if (!value.is_object()) return "null";
    const auto it = value.find(name);
    return it == value.end() ? "null" : jsonText(*it);
}

std::string jsonStyled(const SiteJson& value) {
    try {
        // ensure_ascii false keeps UTF-8 unescaped, and the replace handler writes invalid UTF-8
        // as U+FFFD instead of throwing.
        return value.dump(3, ' ', false, SiteJson::error_handler_t::replace);
    } catch (...) {
        return "null";
    }
}

void jsonMergeReply(SiteJson& object, std::string_view reply) {
    SiteJson r = jsonParse(reply);
    if (!r.is_object()) return;
    if (!object.is_object()) object = SiteJson::object();
    for (auto it = r.begin(); it != r.end(); ++it) object[it.key()] = std::move(it.value());
}
