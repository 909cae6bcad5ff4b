#include "settings/services/exception_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "common/setting_access.h"
#include "settings/services/language_service.h"

namespace kestrine::settings {
namespace {

std::string& LastActionName() {
    static std::string name;
    return name;
}

// The language file's text of an error the program describes itself; a file without
// the key leaves the built-in English.
std::string TranslatedOr(const std::exception& e, const std::string& text) {
    return text.empty() ? std::string(e.what()) : text;
}

std::string WrongTypeText(const WrongTypeError& e) {
    const std::string found = RegistryTypeName(e.storedType());
    if (!e.storedData().empty()) {
        const std::vector<std::string> args{e.name(), e.keyPath(), found, e.storedData()};
        return LanguageFormat("ErrorValueData", args);
    }
    const std::vector<std::string> args{e.name(), e.keyPath(), found,
                                        RegistryTypeName(e.wantedType())};
    return LanguageFormat("ErrorValueType", args);
}

}  // namespace

std::string ClassNameOf(const char* mangledName) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangledName;
    // Template arguments may hold "::" too; only the outer name is cut.
    const std::size_t open = name.find('<');
    const std::size_t colons = name.rfind("::", open);
    if (colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

TExceptionInfo DescribeException(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const TNamedError& e) {
        return {e.ClassName(), e.what()};
    } catch (const WrongTypeError& e) {
        return {ClassNameOf(typeid(e).name()), TranslatedOr(e, WrongTypeText(e))};
    } catch (const WritesRefusedError& e) {
        const std::vector<std::string> args{e.reason()};
        return {ClassNameOf(typeid(e).name()),
                TranslatedOr(e, LanguageFormat("ErrorNothingSaved", args))};
    } catch (const std::exception& e) {
        return {ClassNameOf(typeid(e).name()), e.what()};
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return {type ? ClassNameOf(type->name()) : std::string("Exception"), std::string()};
    }
    return {};
}

void RecordLastAction(std::string_view actionName) {
    LastActionName() = actionName;
}

const std::string& LastAction() {
    return LastActionName();
}

}  // namespace kestrine::settings
