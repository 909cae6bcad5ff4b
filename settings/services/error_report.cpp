#include "settings/services/error_report.h"

#include <cstdio>
#include <cstdlib>

#include "common/text1251.h"
#include "platform/cpu_info.h"
#include "settings/services/statistics.h"
#include "settings/services/system_facts.h"

namespace kestrine::settings {
namespace {

const std::string kSeparator(80, '=');

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string EnvOr(const char* name, const std::string& fallback) {
    std::string value = Env(name);
    return value.empty() ? fallback : value;
}

std::string Two(int value) {
    return ZeroPad(static_cast<std::uint64_t>(value < 0 ? 0 : value), 2);
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string Encode(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c) || keep.find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string FeedbackAddress(const SettingAccess& store, const LanguageTable& texts) {
    std::string address;
    try {
        address = store.ReadSettingString("", kFeedbackAddressValue, "");
    } catch (const std::exception&) {
        address.clear();  // a value of the wrong type counts as not set
    }
    if (address.empty()) address = Cp1251ToUtf8(texts.LanguageText("FeedBack"));
    return address;
}

ReportFacts CollectReportFacts(const LanguageTable& texts) {
    ReportFacts facts;
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &facts.now);
    facts.insertTextHere = Cp1251ToUtf8(texts.LanguageText("InsertTextHere"));
    facts.dontChangeText = Cp1251ToUtf8(texts.LanguageText("DontChangeText"));
    const SystemFacts system = CollectSystem();
    facts.computerName = EnvOr("COMPUTERNAME", platform::ComputerNameText());
    facts.osVersion = system.os;
    facts.osType = system.osType;
    facts.servicePack = system.servicePack;
    facts.userName = EnvOr("USERNAME", platform::UserNameText());
    const platform::CpuRecord cpu = platform::CpuInfo();
    std::string name = Cp1251ToUtf8(cpu.cpuName);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    facts.architecture = EnvOr("PROCESSOR_ARCHITECTURE", system.osType);
    facts.identifier = EnvOr("PROCESSOR_IDENTIFIER", name);
    facts.level = EnvOr("PROCESSOR_LEVEL", std::to_string(cpu.family));
    facts.count = ProcessorsCountText();
    facts.memory = platform::ReadMemoryStatus().value_or(platform::MemoryStatus{});
    return facts;
}

std::string ReportDateTime(const std::tm& now) {
    return Two(now.tm_mday) + "." + Two(now.tm_mon + 1) + "." +
           ZeroPad(static_cast<std::uint64_t>(now.tm_year) + 1900, 4) + "   " + Two(now.tm_hour) +
           "." + Two(now.tm_min) + "." + Two(now.tm_sec);
}

std::vector<std::string> ErrorReportLines(const ReportFacts& facts) {
    auto size = [&](std::uint64_t bytes) { return StatSizeText(bytes, facts.separators); };
    std::vector<std::string> lines = {
        kSeparator,
        facts.insertTextHere,
        kSeparator,
        "",
        "",
        "",
        kSeparator,
        facts.dontChangeText,
        kSeparator,
        "",
        ReportDateTime(facts.now),
        "",
        "System Info",
        "Computer Name: " + facts.computerName,
        "OS Version: " + facts.osVersion,
        "OS Type: " + facts.osType,
        "SP: " + facts.servicePack,
        "User Name: " + facts.userName,
        "Screen: " + std::to_string(facts.screenWidth) + "x" + std::to_string(facts.screenHeight),
        "",
        "Processor Info",
        "Architecture: " + facts.architecture,
        "Identifier: " + facts.identifier,
        "Level: " + facts.level,
        "Count: " + facts.count,
        "",
        "Memory Info",
        "Used: " + std::to_string(facts.memory.memoryLoad) + "%",
        "Total Physical: " + size(facts.memory.totalPhys),
        "Available Physical: " + size(facts.memory.availPhys),
        "Total Page File: " + size(facts.memory.totalPageFile),
        "Available Page File: " + size(facts.memory.availPageFile),
        "Total Virtual: " + size(facts.memory.totalVirtual),
        "Available Virtual: " + size(facts.memory.availVirtual),
        "",
        "Application Info",
        "Name: Kestrine UI",
        std::string("Version: ") + KESTRINE_VERSION_TEXT,
        "Error Class: " + facts.errorClass,
        "Error Description: " + facts.errorMessage,
    };
    if (facts.lastAction) lines.push_back("Last Action: " + *facts.lastAction);
    lines.push_back("");
    lines.push_back(kSeparator);
    return lines;
}

std::string EncodeReportLine(std::string_view line) {
    return Encode(line, "!$'()*,;:@/?=") + "%0D%0A";
}

std::string ErrorReportAddress(std::string_view address, const std::vector<std::string>& lines) {
    std::string url = "mailto:" + EncodeRecipient(address) + "?subject=Error Message&Body=";
    for (const std::string& line : lines) url += EncodeReportLine(line);
    return url;
}

std::string_view FeedbackSubject(FeedbackTopic topic) {
    switch (topic) {
        case FeedbackTopic::Opinion:
            return "MessageOpinion";
        case FeedbackTopic::Error:
            return "MessageError";
        case FeedbackTopic::Help:
            return "MessageHelp";
        case FeedbackTopic::Ideas:
            return "MessageIdeas";
        case FeedbackTopic::Other:
            return "MessageOther";
    }
    return "MessageOther";
}

FeedbackTopic CheckedTopic(bool opinion, bool error, bool help, bool ideas) {
    if (opinion) return FeedbackTopic::Opinion;
    if (error) return FeedbackTopic::Error;
    if (help) return FeedbackTopic::Help;
    if (ideas) return FeedbackTopic::Ideas;
    return FeedbackTopic::Other;
}

std::string FeedbackMailAddress(std::string_view address, FeedbackTopic topic) {
    std::string url = "mailto:" + EncodeRecipient(address) + "?subject=";
    url += FeedbackSubject(topic);
    if (topic == FeedbackTopic::Error) url += "&Body=";
    return url;
}

std::string EncodeRecipient(std::string_view address) {
    return Encode(address, "!$'*+,;:@=");
}

}  // namespace kestrine::settings
