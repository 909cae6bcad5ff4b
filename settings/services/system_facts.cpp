#include "settings/services/system_facts.h"

#include <cstdlib>

#include "common/command_protocol.h"
#include "common/settings_schema.h"

namespace kestrine::settings {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

template <typename Value, typename Result>
Result ReadOr(const SettingAccess& store, const Value& value, Result fallback) {
    try {
        return store.Read(value);
    } catch (const std::exception&) {
        return fallback;  // a damaged or busy store shows the defaults, no message
    }
}

}  // namespace

IdentityFacts CollectIdentity() {
    IdentityFacts facts;
    facts.computerName = platform::ComputerNameText();
    facts.userName = platform::UserNameText();
    facts.ipAddress = platform::HostAddress(facts.computerName);
    facts.hostName = platform::HostDomain();
    return facts;
}

SystemFacts CollectSystem() {
    const platform::KernelInfo kernel = platform::ReadKernelInfo();
    SystemFacts facts;
    facts.osBase = Env("OS");
    if (facts.osBase.empty()) facts.osBase = kernel.sysName;
    facts.os = platform::ReadOsRelease().prettyName;
    facts.osType = kernel.machine;
    facts.osVersion = kernel.release;
    return facts;
}

std::string ProcessorsCountText() {
    std::string count = Env("NUMBER_OF_PROCESSORS");
    return count.empty() ? std::to_string(platform::OnlineProcessorCount()) : count;
}

StaticFacts CollectStaticFacts(const ScreenFacts& screen) {
    StaticFacts facts;
    facts.identity = CollectIdentity();
    facts.system = CollectSystem();
    facts.cpu = platform::CpuInfo();
    facts.processorsCount = ProcessorsCountText();
    facts.screen = screen;
    facts.drives = platform::ListDrives();
    facts.environment = platform::EnvironmentList();
    return facts;
}

EngineAnswer AskEngineUptime(TEngineLink& link) {
    // Asked on the window's thread twice a second: an engine busy with a change, or one
    // that hangs, costs the refresh its figures, never the window its events.
    constexpr std::chrono::milliseconds kWait{250};
    const platform::SendResult sent = link.Send({protocol::WM_ENGINE_UPTIME, 0, 0}, kWait);
    EngineAnswer uptime;
    switch (sent.status) {
        case platform::SendStatus::Answered:
            uptime.state = EngineAnswer::State::Answered;
            // The engine counts like a 32-bit tick counter: unsigned, wrapping after 49.7 days.
            uptime.runMs = sent.answer & 0xFFFFFFFF;
            break;
        case platform::SendStatus::NotRunning:
        case platform::SendStatus::Failed:
            uptime.state = EngineAnswer::State::NotRunning;
            break;
        case platform::SendStatus::NoAnswer:
        case platform::SendStatus::TimedOut:
            uptime.state = EngineAnswer::State::Silent;
            break;
    }
    return uptime;
}

std::optional<EngineFigures> CollectEngineFigures(const SettingAccess& store,
                                                  std::int64_t filesCount,
                                                  const EngineAnswer& uptime) {
    if (uptime.state == EngineAnswer::State::Silent) return std::nullopt;
    EngineFigures figures;
    figures.workTime = ReadOr(store, schema::kWorkTime, std::string("0"));
    if (uptime.state == EngineAnswer::State::Answered) figures.currentRunMs = uptime.runMs;
    figures.execCount = ReadOr(store, schema::kExecCount, std::int32_t{0});
    figures.changesCount = ReadOr(store, schema::kChangesCount, std::int32_t{0});
    figures.filesCount = filesCount;
    figures.current = ReadOr(store, schema::kCurrent, std::string());
    figures.currentMonitors = ReadOr(store, schema::kCurrentMonitors, std::string());
    return figures;
}

LiveFacts CollectLiveFacts(const SettingAccess& store, TEngineLink& link, std::int64_t filesCount,
                           std::string date, std::string time) {
    LiveFacts facts;
    facts.date = std::move(date);
    facts.time = std::move(time);
    facts.uptimeMs = platform::SystemUptimeMs();
    facts.engine = CollectEngineFigures(store, filesCount, AskEngineUptime(link));
    facts.memory = platform::ReadMemoryStatus();
    facts.processes = platform::ProcessList(true);
    return facts;
}

}  // namespace kestrine::settings
