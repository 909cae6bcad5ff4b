#include "settings/services/exception_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace kestrine::settings {
namespace {

std::string& LastActionName() {
    static std::string name;
    return name;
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
