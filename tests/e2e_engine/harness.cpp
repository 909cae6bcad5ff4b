/*
 * Gives end-to-end tests child processes, a throwaway home and program folder, and ways to look at
 * and answer what appears on the X display. Sandbox publishes its paths as environment variables
 * of the test process itself, and Process hands that environment to its children, so the Sandbox
 * has to exist before a program under test starts. A child's output goes to files that can be read
 * back while it runs or after it ends. Helper tools such as xdotool and ImageMagick go through
 * runToEnd, which puts a time limit on a Process.
 */
#include "tests/e2e_engine/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/list_files.h"
#include "common/settings_schema.h"

extern char** environ;

namespace kestrine::e2e {
namespace fs = std::filesystem;

// argv must hold at least the program name, since args[0] is what gets started. A failed start
// throws, and the destructor then does not run because construction never finished.
Process::Process(const std::vector<std::string>& argv, const std::string& outputPrefix)
    : outFile_(outputPrefix + ".out"), errFile_(outputPrefix + ".err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The pointers borrow the strings of argv, which outlive the spawn call. The closing nullptr
    // marks the end of the list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The result is an error number, not -1 with errno. A name without a slash, such as "xdotool",
    // is looked up in PATH.
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Process::~Process() {
    // A set exitCode_ means the child was already reaped and its pid may belong to another process
    // by now, so it must not be signalled. Otherwise the blocking waitpid after SIGKILL keeps a
    // zombie from staying behind.
    if (!exitCode_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Polls with WNOHANG every 10 ms. The status can be collected from the kernel once, so it is kept
// in exitCode_ and later calls return it from there.
std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    if (exitCode_) return exitCode_;
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            // A child ended by a signal gets the shell's convention: SIGKILL is 9, so the code is
            // 137.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        // Checked after waitpid, so a timeout of 0 still looks once; running() relies on this.
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        usleep(10000);
    }
}

// Not const: it reaps a child that has ended and stores its exit code.
bool Process::running() {
    return !wait(std::chrono::milliseconds(0));
}

void Process::signal(int signo) {
    if (!exitCode_) kill(pid_, signo);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Process::output() const {
    return slurp(outFile_);
}
std::string Process::errors() const {
    return slurp(errFile_);
}

Sandbox::Sandbox() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/kestrine-e2e-XXXXXX";
    root = mkdtemp(pattern);
    const std::string home = root + "/home";
    for (const char* sub : {"/home/.config", "/home/.local/share", "/run", "/program/Languages"})
        fs::create_directories(root + sub);
    // The XDG rules want the runtime folder open to its owner alone (0700), whatever the umask
    // made of it.
    fs::permissions(root + "/run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("KESTRINE_WALLPAPER_BACKEND", "x11", 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("RASTREL_SCREEN");
    unsetenv("RASTREL_WORKAREA");
    // An X session: the window in front is asked of the X server.
    for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SWAYSOCK", "I3SOCK",
                             "HYPRLAND_INSTANCE_SIGNATURE"}) {
        unsetenv(name);
    }
    // A store without "Language" speaks the user's locale: the tests choose theirs.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);

    programFolder = root + "/program/";
    // copy_file throws when its source is missing, so the engine and its library are required,
    // while kestrinectl is copied when it was built.
    const fs::path built = KESTRINE_PROGRAM_DIR;
    for (const char* file : {"kestrine", "librastrel.so"})
        fs::copy_file(built / file, programFolder + file);
    if (fs::exists(built / "kestrinectl"))
        fs::copy_file(built / "kestrinectl", programFolder + "kestrinectl");
    for (const auto& entry : fs::directory_iterator(built / "Languages"))
        fs::copy_file(entry.path(),
                      programFolder + "Languages/" + entry.path().filename().string());
    dataFolder = home + "/.local/share/kestrine/";
    storeFile = home + "/.config/kestrine/registry.sqlite3";
    // The loop above made .config but not the kestrine folder below it, so this comes before the
    // store is opened.
    EnsureStoreFolder(storeFile);
    RegistryStore(storeFile).CreateKey(schema::kRootKey);
    // The tests read the English texts.
    setString("Language", "English.lng");
}

// The error_code overload keeps a failed removal from throwing out of the destructor. Declare a
// Process after its Sandbox, so that it is destroyed, and its child killed, before the folder
// goes.
Sandbox::~Sandbox() {
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The store object is a temporary that lives for this one statement, so none is held between
// calls.
void Sandbox::setInteger(const std::string& name, int32_t value) const {
    RegistryStore(storeFile).CreateKeyAndSet(schema::kRootKey, name, RegistryStore::Dword(value));
}
void Sandbox::setString(const std::string& name, const std::string& value) const {
    RegistryStore(storeFile).CreateKeyAndSet(schema::kRootKey, name, RegistryStore::String(value));
}
// A missing value and one without a dword both give nullopt.
std::optional<int32_t> Sandbox::integer(const std::string& name) const {
    auto v = RegistryStore(storeFile).QueryValue(schema::kRootKey, name);
    if (!v || !v->dword) return std::nullopt;
    return v->dword;
}
std::optional<std::string> Sandbox::string(const std::string& name) const {
    auto v = RegistryStore(storeFile).QueryValue(schema::kRootKey, name);
    if (!v || v->type != kRegSz) return std::nullopt;
    return v->text;
}
std::optional<StoredValue> Sandbox::desktopValue(const std::string& name) const {
    return RegistryStore(storeFile).QueryValue(schema::kDesktopKey, name);
}

std::vector<std::string> Sandbox::makePictures(const std::vector<std::string>& recipes) {
    fs::create_directories(root + "/pictures");
    std::vector<std::string> paths;
    int n = 0;
    for (const std::string& recipe : recipes) {
        // "WxH:generator:ext", e.g. "800x600:gradient:red-blue:jpg"
        std::size_t colon = recipe.find(':');
        // In the example the first colon is at 7 and the last at 25, so the size is "800x600", the
        // generator is the 17 characters "gradient:red-blue" and the extension is "jpg". Cutting
        // at the outer colons lets the generator contain its own.
        std::size_t last = recipe.rfind(':');
        std::string size = recipe.substr(0, colon);
        std::string generator = recipe.substr(colon + 1, last - colon - 1);
        std::string path =
            root + "/pictures/picture " + std::to_string(++n) + "." + recipe.substr(last + 1);
        // ImageMagick picks the format from the extension of path. No shell is involved, so the
        // space in the file name needs no quoting.
        if (runToEnd({"convert", "-size", size, generator, path}) != 0)
            throw std::runtime_error("ImageMagick could not make " + path);
        paths.push_back(path);
    }
    writeList(paths);
    return paths;
}

// The shuffled list gets the same bytes as the plain one, so the order stays known to the tests
// whichever is read.
void Sandbox::writeList(const std::vector<std::string>& paths) const {
    fs::create_directories(dataFolder);
    for (bool shuffled : {false, true})
        std::ofstream(ListFilePath(dataFolder, LogonName(), shuffled), std::ios::binary)
            << ListFileBytes(paths);
    setInteger("Count", int32_t(paths.size()));
}

std::vector<std::string> Sandbox::engineCommand(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{engine()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

platform::SendResult Sandbox::send(uint32_t message, uint32_t wParam) const {
    return platform::SendCommand("Kestrine", {message, wParam, 0});
}

// An uptime request serves as the probe; a status other than Answered counts as not ready yet and
// is retried.
bool Sandbox::waitForEngine(std::chrono::milliseconds timeout) const {
    return eventually(
        [&] { return send(protocol::WM_ENGINE_UPTIME).status == platform::SendStatus::Answered; },
        timeout);
}

std::string Sandbox::readFile(const std::string& path) const {
    return slurp(path);
}

// An empty result means that the display could not be reached or the image could not be fetched.
std::vector<uint32_t> rootPixels() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::vector<uint32_t> pixels;
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even on failure, and it still has to be released.
        xcb_disconnect(c);
        return pixels;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr);
    if (image) {
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        // Counts four bytes per pixel: 640x480 gives 1,228,800 bytes and 307,200 pixels. The data
        // lies inside the reply, so it is copied before the free.
        std::size_t count = std::size_t(xcb_get_image_data_length(image)) / 4;
        pixels.assign(data, data + count);
        // The top byte is padding in a 24-bit image and would upset comparisons.
        for (uint32_t& p : pixels) p &= 0x00FFFFFF;
        free(image);
    }
    xcb_disconnect(c);
    return pixels;
}

// Runs the rastrel of the build folder, not a sandbox copy. A failed conversion gives nullopt, and
// the reader's error text is dropped.
std::optional<platform::BmpPixels> referenceConversion(const std::string& picture,
                                                       const std::string& outBmp) {
    std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
    if (runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert", picture, outBmp,
                  "--use-workarea", "--screen", size}) != 0)
        return std::nullopt;
    std::string error;
    return platform::readBmpFile(outBmp, error);
}

int runToEnd(const std::vector<std::string>& argv, std::string* output,
             std::chrono::milliseconds limit) {
    char pattern[] = "/tmp/kestrine-run-XXXXXX";
    std::string dir = mkdtemp(pattern);
    int code = -1;
    {
        Process p(argv, dir + "/p");
        code = p.wait(limit).value_or(-1);
        if (output) *output = p.output();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return code;
}

std::vector<std::string> privateBusCommand(const std::string& folder,
                                           const std::string& serviceFolder) {
    const std::string config = folder + "/session-bus.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the caller can start the daemon. The folder must already exist.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                             "<auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                          << (serviceFolder.empty()
                                  ? ""
                                  : "<servicedir>" + serviceFolder + "</servicedir>")
                          << "</busconfig>\n";
    // Without forking, the daemon stays the direct child that Process can kill, and its address
    // lands in output().
    return {"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address"};
}

// The exit code is dropped, so a failed program and a silent one can look alike.
std::string outputOf(const std::vector<std::string>& argv) {
    std::string out;
    runToEnd(argv, &out);
    return out;
}

void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    runToEnd(argv);
}

// The name is a regular expression to xdotool, which prints one window id per line.
std::vector<std::string> visibleWindows(const std::string& name) {
    std::istringstream ids(outputOf({"xdotool", "search", "--onlyvisible", "--name", name}));
    std::vector<std::string> found;
    for (std::string id; std::getline(ids, id);) {
        if (!id.empty()) found.push_back(id);
    }
    return found;
}

std::optional<int> answerMessageBox(Process& program, const std::string& caption) {
    // A box that never comes must cost seconds, not the test's whole time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool seen = false;
    while (program.running() && std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> boxes = visibleWindows(caption);
        if (boxes.empty()) {
            usleep(100000);
            continue;
        }
        seen = true;
        // --sync waits for the focus to arrive, so a shorter limit than the default 60 s keeps one
        // stuck call from outlasting the deadline.
        runToEnd({"xdotool", "windowfocus", "--sync", boxes.front()}, nullptr,
                 std::chrono::seconds(5));
        // A key sent to the window itself is lost half-way when the press ends the
        // program: xdotool fails on the vanished window before the release, and the
        // key stays down, repeating into whatever this X server shows next.
        xdotool({"key", "Return"});
        // Allows half a second to exit before the loop searches again; a further box with the same
        // caption is answered too.
        if (auto code = program.wait(std::chrono::milliseconds(500))) return code;
    }
    // The loop also stops when the program ended by itself, even with no box seen; that is
    // returned as a normal exit code.
    if (auto code = program.wait(std::chrono::milliseconds(0))) return code;
    std::string shown;
    const std::vector<std::string> windows = visibleWindows(".");
    for (std::size_t i = 0; i < windows.size() && i < 20; ++i) {
        std::string name = outputOf({"xdotool", "getwindowname", windows[i]});
        while (!name.empty() && name.back() == '\n') name.pop_back();
        // Two windows A and B become "A", "B" with the quotes included.
        shown += (shown.empty() ? "\"" : ", \"") + name + "\"";
    }
    // ADD_FAILURE marks the test failed but lets it continue, so the caller must expect nullopt.
    ADD_FAILURE() << (seen ? "the program did not end on Return in the window " : "no window ")
                  << caption
                  << " within 15 s; visible windows: " << (shown.empty() ? "none" : shown);
    return std::nullopt;
}

std::string screenshotFolder() {
    const char* dir = std::getenv("KESTRINE_SCREENSHOTS");
    // An unset variable and an empty one are treated alike.
    return dir && *dir ? dir : "";
}

}  // namespace kestrine::e2e
