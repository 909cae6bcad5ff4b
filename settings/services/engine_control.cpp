#include "settings/services/engine_control.h"

#include "platform/process_start.h"
#include "platform/single_instance.h"

namespace kestrine::settings {
namespace {

class EndpointLink final : public TEngineLink {
  public:
    platform::SendResult Send(const protocol::CommandRequest& request,
                              std::chrono::milliseconds timeout) override {
        return platform::SendCommand(platform::kEngineInstanceName, request, timeout);
    }
    bool Start(const std::vector<std::string>& argv, const std::string& folder) override {
        return platform::StartDetached(argv, folder);
    }
};

}  // namespace

std::unique_ptr<TEngineLink> MakeEngineLink() {
    return std::make_unique<EndpointLink>();
}

EngineStep ChangeWallpaper(TEngineLink& link, const std::string& programFolder, bool next) {
    const platform::SendResult sent = link.Send(
        {protocol::WM_ENGINE_COMMAND, next ? protocol::CMD_NEXT_WALL : protocol::CMD_PREV_WALL, 0},
        platform::kDefaultSendTimeout);
    if (sent.status == platform::SendStatus::Answered) return EngineStep::Sent;
    if (sent.status != platform::SendStatus::NotRunning) return EngineStep::NotDelivered;
    const bool started =
        link.Start({programFolder + "kestrine", next ? "-next" : "-prev"}, programFolder);
    return started ? EngineStep::Started : EngineStep::NotDelivered;
}

bool ReloadEngine(TEngineLink& link) {
    return link.Send({protocol::WM_ENGINE_RELOAD, 0, 0}, platform::kDefaultSendTimeout).status ==
           platform::SendStatus::Answered;
}

bool OpenDesktopHotKeyDialog(TEngineLink& link) {
    const platform::SendResult sent =
        link.Send({protocol::WM_ENGINE_COMMAND, protocol::CMD_CONFIGURE_HOT_KEYS, 0},
                  platform::kDefaultSendTimeout);
    return sent.status == platform::SendStatus::Answered && sent.answer == 1;
}

std::optional<std::int32_t> EngineUptime(TEngineLink& link) {
    const platform::SendResult sent =
        link.Send({protocol::WM_ENGINE_UPTIME, 0, 0}, platform::kDefaultSendTimeout);
    if (sent.status != platform::SendStatus::Answered) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sent.answer));
}

}  // namespace kestrine::settings
