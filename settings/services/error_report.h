// The error report and the feedback mail: the report's lines, their encoding into
// a mailto: address and the topics of the feedback dialog. Texts are UTF-8.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/format.h"
#include "common/language_table.h"
#include "common/setting_access.h"
#include "platform/system_info.h"

namespace kestrine::settings {

// The program's key may name where reports go; otherwise the language file's
// "FeedBack" address is used. Empty leaves the recipient to the user.
inline constexpr std::string_view kFeedbackAddressValue = "FeedbackAddress";
std::string FeedbackAddress(const SettingAccess& store, const LanguageTable& texts);

struct ReportFacts {
    std::tm now{};
    std::string insertTextHere;  // "InsertTextHere"
    std::string dontChangeText;  // "DontChangeText"
    std::string computerName;
    std::string osVersion;
    std::string osType;
    std::string servicePack;
    std::string userName;
    int screenWidth = 0;
    int screenHeight = 0;
    std::string architecture;
    std::string identifier;
    std::string level;
    std::string count;
    platform::MemoryStatus memory;
    std::string errorClass;
    std::string errorMessage;
    std::optional<std::string> lastAction;  // the last command executed, if any
    NumberSeparators separators;
};

// The facts of this computer the report names: the environment's values where it
// sets them, else this system's own (host and login name, architecture, processor).
ReportFacts CollectReportFacts(const LanguageTable& texts);

// "dd.mm.yyyy   hh.nn.ss"
std::string ReportDateTime(const std::tm& now);

std::vector<std::string> ErrorReportLines(const ReportFacts& facts);

// One report line as it goes into the address, followed by "%0D%0A": blanks as
// "%20"; "%", "&", "#", "+", controls, non-ASCII bytes and what a URL may not
// hold as "%XX", so that no line can end the body or add a header of its own.
std::string EncodeReportLine(std::string_view line);

// "mailto:" + address + "?subject=Error Message&Body=" + the encoded lines.
std::string ErrorReportAddress(std::string_view address, const std::vector<std::string>& lines);

enum class FeedbackTopic { Opinion, Error, Help, Ideas, Other };
// The subject tag of a topic ("MessageOpinion", ...); fixed, never translated.
std::string_view FeedbackSubject(FeedbackTopic topic);
// The first checked of Opinion, Error, Help, Ideas; Other when none is.
FeedbackTopic CheckedTopic(bool opinion, bool error, bool help, bool ideas);
// "mailto:" + address + "?subject=" + tag, and "&Body=" for the error topic.
std::string FeedbackMailAddress(std::string_view address, FeedbackTopic topic);

// The recipient as it may stand in the address: what an e-mail address is made of
// stays, anything that would start the query or a fragment is encoded.
std::string EncodeRecipient(std::string_view address);

}  // namespace kestrine::settings
