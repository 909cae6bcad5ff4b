#include "fake_compositor.h"

#include <wayland-server-protocol.h>
#include <wayland-server.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrine::platform::test {
namespace {

struct OutputMode {
    int x, y, width, height, scale;
};

void release(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}
const struct wl_output_interface outputRequests = {release};

void bindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
    const auto* mode = static_cast<const OutputMode*>(data);
    wl_resource* r = wl_resource_create(client, &wl_output_interface, int(version), id);
    wl_resource_set_implementation(r, &outputRequests, nullptr, nullptr);
    wl_output_send_geometry(r, mode->x, mode->y, 0, 0, 0, "fake", "fake", 0);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, mode->width, mode->height, 60000);
    if (version >= 2) {
        wl_output_send_scale(r, mode->scale);
        wl_output_send_done(r);
    }
}

}  // namespace

struct FakeCompositor::State {
    wl_display* display = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::function<void()>> jobs;  // run on the compositor's thread
    std::map<int, std::pair<wl_global*, std::unique_ptr<OutputMode>>> outputs;
    int next = 1;

    void run(std::function<void()> job) {
        std::atomic<bool> done{false};
        {
            std::lock_guard<std::mutex> g(lock);
            jobs.push_back([&] {
                job();
                done = true;
            });
        }
        while (!done) std::this_thread::yield();
    }
};

FakeCompositor::FakeCompositor(const std::string& socketName) : state_(std::make_unique<State>()) {
    state_->display = wl_display_create();
    if (wl_display_add_socket(state_->display, socketName.c_str()) != 0) {
        throw std::runtime_error("cannot listen as " + socketName);
    }
    State* s = state_.get();
    s->thread = std::thread([s] {
        wl_event_loop* loop = wl_display_get_event_loop(s->display);
        while (!s->stop) {
            std::vector<std::function<void()>> jobs;
            {
                std::lock_guard<std::mutex> g(s->lock);
                jobs.swap(s->jobs);
            }
            for (auto& job : jobs) job();
            wl_display_flush_clients(s->display);
            wl_event_loop_dispatch(loop, 10);
        }
    });
}

FakeCompositor::~FakeCompositor() {
    state_->stop = true;
    state_->thread.join();
    wl_display_destroy_clients(state_->display);
    wl_display_destroy(state_->display);
}

int FakeCompositor::addOutput(int x, int y, int width, int height, int scale) {
    int number = 0;
    state_->run([&] {
        auto mode = std::make_unique<OutputMode>(OutputMode{x, y, width, height, scale});
        wl_global* g =
            wl_global_create(state_->display, &wl_output_interface, 3, mode.get(), bindOutput);
        number = state_->next++;
        state_->outputs[number] = {g, std::move(mode)};
    });
    return number;
}

void FakeCompositor::removeOutput(int number) {
    state_->run([&] {
        auto it = state_->outputs.find(number);
        if (it == state_->outputs.end()) return;
        wl_global_destroy(it->second.first);
        state_->outputs.erase(it);
    });
}

}  // namespace kestrine::platform::test
