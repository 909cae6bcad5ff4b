/*
 * Three ways of writing a text so that another syntax carries it unchanged: a percent-encoded file
 * URI, a single-quoted GVariant string and a double-quoted script string.
 */
#include <cstdio>
#include <string>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {

std::string fileUri(const std::string& path) {
    std::string uri = "file://";
    static const char* hex = "0123456789ABCDEF";
    // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15: the UTF-8 bytes C3 A9
    // become "%C3%A9".
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string gvariantString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    out += '\'';
    return out;
}

std::string scriptString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            // Always two digits, so a newline becomes \x0A; with the terminator that takes 5 of
            // the 8 bytes.
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace kestrine::platform
