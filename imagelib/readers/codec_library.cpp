/*
 * Loads shared libraries at run time, all of them or none, and resolves entry points by searching
 * the handles in the order the sonames were given.
 */
#include "readers/codec_library.h"

#include <dlfcn.h>

#include "core/errors.h"

namespace rastrel {

CodecLibrary::CodecLibrary(std::string formatText, std::initializer_list<const char*> sonames)
    : format_(std::move(formatText)) {
    for (const char* soname : sonames) {
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            // Copied into a string before the dlclose calls below, which may replace the loader's
            // message.
            const std::string reason = why ? why : "not found";
            // The destructor does not run when its constructor throws, so the libraries opened so
            // far must be closed here.
            for (auto& [name, h] : handles_) dlclose(h);
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, format_,
                               "the decoder library " + std::string(soname) +
                                   " cannot be loaded (" + reason + ")");
        }
        handles_.emplace_back(soname, handle);
    }
}

CodecLibrary::~CodecLibrary() {
    // Closes in reverse order of opening, so a later library goes before the ones opened ahead of
    // it.
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) dlclose(it->second);
}

void* CodecLibrary::Find(const char* name) const {
    for (const auto& [soname, handle] : handles_) {
        if (void* address = dlsym(handle, name)) return address;
    }
    std::string libraries;
    for (const auto& [soname, handle] : handles_) {
        libraries += (libraries.empty() ? "" : ", ") + soname;
    }
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, format_,
                       "the decoder library " + libraries + " has no entry point " + name);
}

}  // namespace rastrel
