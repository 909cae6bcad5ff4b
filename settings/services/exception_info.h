// What the error dialog shows of an exception, and the last action the window ran,
// which error reports name.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kestrine::settings {

struct TExceptionInfo {
    std::string className;  // the exception's class without its namespaces
    std::string message;
};

TExceptionInfo DescribeException(const std::exception_ptr& error);
// The class name of a type as the compiler names it (typeid(...).name()), demangled and
// without namespaces.
std::string ClassNameOf(const char* mangledName);

void RecordLastAction(std::string_view actionName);
const std::string& LastAction();

}  // namespace kestrine::settings
