// A settings window on the offscreen platform over a store and list folder of its own,
// with an engine link that records what it was asked.
#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "settings/app/main_window.h"
#include "tests/common_store/test_support.h"

namespace kestrine::settings::test {

QApplication& App();

// Loads a shipped language file ("English.lng", "Russian.lng"), or none for "".
void UseLanguage(const std::string& fileName);

class RecordingEngine final : public TEngineLink {
  public:
    platform::SendStatus status = platform::SendStatus::NotRunning;
    std::vector<protocol::CommandRequest> sent;
    std::vector<std::vector<std::string>> started;
    platform::SendResult Send(const protocol::CommandRequest& request,
                              std::chrono::milliseconds) override {
        sent.push_back(request);
        return {status, 1, {}};
    }
    bool Start(const std::vector<std::string>& argv, const std::string&) override {
        started.push_back(argv);
        return true;
    }
};

struct WindowRig {
    WindowRig();
    ~WindowRig();

    // Creates the window (after the test prepared the store).
    TMain& Open();
    // What Open gives the window: this rig's folders, engine link and opener.
    TMainEnvironment Environment();

    kestrine::testing::TempFolder folder;
    SettingAccess access;
    RecordingEngine* engine = nullptr;  // owned by the window
    std::vector<QUrl> opened;
    std::vector<int> priorities;
    std::unique_ptr<TMain> window;
};

}  // namespace kestrine::settings::test
