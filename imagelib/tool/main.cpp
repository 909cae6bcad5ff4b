// rastrel: the image library from the command line. Exit 0 done, 1 when the
// library returns false or fails (its error class and message on stderr),
// 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/registry.h"
#include "rastrel.h"
#include "tool/options.h"
#include "tool/picture_files.h"

namespace rastrel::tool {
namespace {

// The library said false or failed; the message is already on stderr.
struct Refused {};

// Uses `what` only when the library has recorded no error class; otherwise the library's own class
// and message are printed. It reads the last error, so call it straight after the call that
// failed.
[[noreturn]] void Refuse(const std::string& what) {
    const std::string cls = GetLastErrorClass();
    if (cls.empty()) {
        std::fprintf(stderr, "rastrel: %s\n", what.c_str());
    } else {
        std::fprintf(stderr, "rastrel: %s: %s\n", cls.c_str(), GetLastErrorMessage());
    }
    // Thrown rather than exiting here, so the handles on the way are destroyed and `main` returns
    // 1.
    throw Refused{};
}

// Owns a handle from the library.
class Handle {
  public:
    Handle() = default;
    ~Handle() { FreeBitmap(h_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Library calls write the handle through this pointer. Filling one `Handle` twice would lose
    // the first bitmap without freeing it.
    BitmapHandle* out() { return &h_; }
    BitmapHandle get() const { return h_; }

  private:
    BitmapHandle h_ = nullptr;
};

struct Info {
    std::int32_t width = 0, height = 0, bits = 0;
};

Info InfoOf(const Handle& h) {
    Info i;
    // A null handle stands for an empty picture: it keeps 0 x 0 and 0 bits instead of being
    // refused.
    if (h.get() != nullptr && !GetBitmapInfo(h.get(), &i.width, &i.height, &i.bits)) {
        Refuse("cannot read the bitmap's size");
    }
    return i;
}

// The picture's rows as the library copies them out, a band at a time.
BgraRows RowsOf(const Handle& h) {
    const Info i = InfoOf(h);
    BgraRows rows{i.width, i.height, {}};
    // `h` is held by reference, so it must outlive the returned rows. Each row takes width * 4
    // bytes in `dest`: 10 rows of 100 pixels need 4000. A failed copy throws `Refused` out through
    // whoever called `fetch`.
    rows.fetch = [&h, width = i.width](std::int32_t first, std::int32_t count, std::uint8_t* dest) {
        if (!CopyBitmapRows(h.get(), first, count, dest, width * 4)) {
            Refuse("cannot copy the bitmap's pixels");
        }
    };
    return rows;
}

void Load(const std::string& file, Handle& h) {
    if (!LoadImage(file.c_str(), h.out())) Refuse("no reader for the extension of " + file);
}

int Formats() {
    const std::int32_t count = GetFormatCount();
    for (std::int32_t i = 0; i < count; ++i) {
        char ext[16], desc[128];
        if (!GetFormatInfo(i, ext, desc)) Refuse("format " + std::to_string(i) + " missing");
        std::printf("%s\t%s\n", ext, desc);
    }
    return 0;
}

int ShowInfo(const Command& cmd) {
    Handle h;
    Load(cmd.input, h);
    const Info i = InfoOf(h);
    const std::string ext = FileExtension(cmd.input);
    const RegistryEntry* entry = FindReader(ext);
    // `Load` has already succeeded, so an extension without a registry entry is shown as BMP
    // rather than as an error; the test also keeps a null `entry` from being read.
    const char* reader = IsPlainBmpExtension(ext) || !entry ? "BMP" : ReaderName(entry->reader);
    std::printf("width: %d\nheight: %d\nbits per pixel: %d\nreader: %s\n", i.width, i.height,
                i.bits, reader);
    return 0;
}

// The library reads the geometry override from the environment, so the
// conversion runs without a display.
void SetGeometry(const Command& cmd) {
    // Must run before the conversion call. A value given on the command line replaces one already
    // in the environment; an option left out leaves it as it was.
    if (cmd.screen) {
        const std::string v =
            std::to_string(cmd.screen->width) + "x" + std::to_string(cmd.screen->height);
        ::setenv("RASTREL_SCREEN", v.c_str(), 1);
    }
    if (cmd.workArea) {
        const Rect& r = *cmd.workArea;
        // Edges, not a size: left 0, top 40, right 1920 and bottom 1080 give "0,40,1920,1080".
        const std::string v = std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                              std::to_string(r.right) + "," + std::to_string(r.bottom);
        ::setenv("RASTREL_WORKAREA", v.c_str(), 1);
    }
}

int Convert(const Command& cmd) {
    SetGeometry(cmd);
    if (!ConvertToWallpaperEx(cmd.input.c_str(), cmd.output.c_str(), cmd.largeView, cmd.smallView,
                              cmd.filter, cmd.backColor, cmd.useWorkArea ? -1 : 0)) {
        Refuse("no reader for the extension of " + cmd.input);
    }
    return 0;
}

int Thumb(const Command& cmd) {
    Handle h;
    // `thumbSize` has to be set by now, since it is read without a test.
    if (!LoadThumbnailEx(cmd.input.c_str(), cmd.thumbSize->width, cmd.thumbSize->height,
                         cmd.largeView, cmd.smallView, cmd.filter, cmd.backColor, h.out())) {
        Refuse("no thumbnail of " + cmd.input + " (no reader for its extension, or empty)");
    }
    WriteBmpFile(cmd.output, RowsOf(h), InfoOf(h).bits == 32);
    return 0;
}

int Decode(const Command& cmd) {
    Handle h;
    Load(cmd.input, h);
    // Only a notice: the writer is still called, with a 0 x 0 picture, and the verb can end with
    // 0.
    if (h.get() == nullptr) {
        std::fprintf(stderr, "rastrel: %s is an empty picture\n", cmd.input.c_str());
    }
    WriteNetpbmFile(cmd.output, RowsOf(h), cmd.pam);
    return 0;
}

int Run(const Command& cmd) {
    switch (cmd.verb) {
        case Verb::Help:
            std::fputs(kUsage, stdout);
            return 0;
        case Verb::Formats:
            return Formats();
        case Verb::Info:
            return ShowInfo(cmd);
        case Verb::Convert:
            return Convert(cmd);
        case Verb::Thumb:
            return Thumb(cmd);
        case Verb::Decode:
            return Decode(cmd);
    }
    // Reached only if `verb` holds none of the listed values.
    return 2;
}

}  // namespace
}  // namespace rastrel::tool

int main(int argc, char** argv) {
    using namespace rastrel::tool;
    Command cmd;
    try {
        cmd = ParseCommand(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "rastrel: %s\nTry \"rastrel --help\".\n", e.what());
        return 2;
    }
    try {
        return Run(cmd);
    } catch (const Refused&) {
        // `Refused` does not derive from std::exception, so the handler below would let it escape.
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rastrel: %s\n", e.what());
        return 1;
    }
}
