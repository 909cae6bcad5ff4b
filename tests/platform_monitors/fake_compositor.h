// A compositor of wl_outputs only, on a thread of its own, for the Wayland
// monitor source's tests: outputs added and removed while a client watches.
#pragma once

#include <memory>
#include <string>

namespace kestrine::platform::test {

class FakeCompositor {
  public:
    // Listens as `socketName` under XDG_RUNTIME_DIR.
    explicit FakeCompositor(const std::string& socketName);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // An output placed at (x, y) with that mode and scale; its number.
    int addOutput(int x, int y, int width, int height, int scale);
    void removeOutput(int number);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestrine::platform::test
