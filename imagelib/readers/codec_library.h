// The codec libraries of the newer formats (WebP, AVIF, HEIF, JPEG XL) are the
// system's own, opened by soname the first time one of their pictures is read
// and never linked: a library that is not installed fails only its formats,
// with an error that names it, and the rest of this library works without it.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace rastrel {

class CodecLibrary {
  public:
    // Opens each soname in turn; the unsupported-feature error of `formatText`,
    // naming the library and the loader's reason, when one cannot be opened.
    CodecLibrary(std::string formatText, std::initializer_list<const char*> sonames);
    ~CodecLibrary();
    CodecLibrary(const CodecLibrary&) = delete;
    CodecLibrary& operator=(const CodecLibrary&) = delete;

    // Points `fn` at the entry point `name` of the first library that has it;
    // the same kind of error, naming the entry point, when none has.
    template <class Fn>
    void Bind(Fn& fn, const char* name) const {
        // POSIX guarantees that an address from dlsym converts to a function pointer.
        fn = reinterpret_cast<Fn>(Find(name));
    }

  private:
    void* Find(const char* name) const;

    std::string format_;
    std::vector<std::pair<std::string, void*>> handles_;  // soname, dlopen handle
};

}  // namespace rastrel
