// What the error dialog shows of an exception, and the last action the window ran,
// which error reports name.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrine::settings {

// An error raised elsewhere under a class name of its own (the image library's
// errors), shown with that name.
class TNamedError : public std::runtime_error {
  public:
    TNamedError(std::string className, const std::string& message)
        : std::runtime_error(message), className_(std::move(className)) {}
    const std::string& ClassName() const { return className_; }

  private:
    std::string className_;
};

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
