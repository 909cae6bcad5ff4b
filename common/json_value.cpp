#include "common/json_value.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrine {
namespace {

class JsonReader {
  public:
    explicit JsonReader(std::string_view s) : s_(s) {}
    bool read(JsonValue& out) {
        if (!value(out, 0)) return false;
        space();
        return i_ == s_.size();
    }

  private:
    bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
    void space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) {
            ++i_;
        }
    }
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    bool string(std::string& out) {
        if (!at('"')) return false;
        const std::size_t start = ++i_;
        while (i_ < s_.size() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
        if (i_ >= s_.size()) return false;
        out = std::string(s_.substr(start, i_ - start));
        ++i_;
        return true;
    }
    bool number(JsonValue& out) {
        const std::size_t start = i_;
        if (at('-')) ++i_;
        const std::size_t digits = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        if (i_ == digits) return false;
        out.whole = i_ - digits <= 12;
        while (i_ < s_.size() && s_[i_] != '\0' && std::strchr(".eE+-0123456789", s_[i_])) {
            out.whole = false;
            ++i_;
        }
        out.kind = JsonValue::Kind::Number;
        if (out.whole) {
            out.number =
                std::strtoll(std::string(s_.substr(start, i_ - start)).c_str(), nullptr, 10);
        }
        return true;
    }
    bool value(JsonValue& out, int depth) {
        if (depth > kMaxJsonDepth) return false;
        space();
        if (i_ >= s_.size()) return false;
        switch (s_[i_]) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"':
                out.kind = JsonValue::Kind::String;
                return string(out.text);
            case 't':
                out.kind = JsonValue::Kind::Bool;
                out.flag = true;
                return literal("true");
            case 'f':
                out.kind = JsonValue::Kind::Bool;
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number(out);
        }
    }
    // After a member or an item: true at the closing `close`, false at
    // anything but a comma.
    bool next(char close, bool& closed) {
        space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_++];
        closed = c == close;
        return closed || c == ',';
    }
    bool array(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Array;
        ++i_;
        space();
        if (at(']')) return ++i_, true;
        for (bool closed = false; !closed;) {
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1) || !next(']', closed)) return false;
        }
        return true;
    }
    bool object(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Object;
        ++i_;
        space();
        if (at('}')) return ++i_, true;
        for (bool closed = false; !closed;) {
            space();
            std::string key;
            if (!string(key)) return false;
            space();
            if (!at(':')) return false;
            ++i_;
            JsonValue v;
            if (!value(v, depth + 1)) return false;
            out.members[key] = std::move(v);
            if (!next('}', closed)) return false;
        }
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

const JsonValue* JsonValue::member(std::string_view key) const {
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> JsonValue::integer(std::string_view key) const {
    const JsonValue* v = member(key);
    if (!v || v->kind != Kind::Number || !v->whole) return std::nullopt;
    return v->number;
}

bool JsonValue::isTrue(std::string_view key) const {
    const JsonValue* v = member(key);
    return v && v->kind == Kind::Bool && v->flag;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    JsonValue value;
    if (!JsonReader(text).read(value)) return std::nullopt;
    return value;
}

}  // namespace kestrine
