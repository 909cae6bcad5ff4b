// Errors raised inside the image library. They never cross the C boundary: the
// exports catch them and leave class name and message for GetLastError*().
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rastrel {

// The kinds of invalid-graphic error the readers raise; the message texts are ours.
enum class GraphicErrorKind {
    InvalidImage,          // arg: format text (and a detail from a codec library)
    UnsupportedFeature,    // arg: feature text, format text
    InvalidColorFormat,    // arg: format text
    ChecksumError,         // "PNG"
    DecompressionError,    // "PNG"
    ExtraCompressedData,   // "PNG"
    InvalidPalette,        // "PNG"
    UnknownCriticalChunk,  // no argument
    UnexpectedEndOfFile,   // format text
};

// Base of every library error: carries the class name reported across the ABI.
class Error : public std::runtime_error {
  public:
    Error(std::string className, const std::string& message)
        : std::runtime_error(message), className_(std::move(className)) {}
    const std::string& className() const noexcept { return className_; }

  private:
    std::string className_;
};

// A reader found the file's content invalid or unsupported ("EInvalidGraphic").
class GraphicError : public Error {
  public:
    GraphicError(GraphicErrorKind kind, const std::string& formatText,
                 const std::string& feature = {});
    // The same kind with a message of its own.
    static GraphicError WithMessage(GraphicErrorKind kind, const std::string& formatText,
                                    const std::string& message);
    GraphicErrorKind kind() const noexcept { return kind_; }
    const std::string& formatText() const noexcept { return format_; }

  private:
    GraphicError(GraphicErrorKind kind, std::string formatText, std::string message, int);
    GraphicErrorKind kind_;
    std::string format_;
};

// The file layer: the file cannot be opened ("EFOpenError") or is read past its
// end ("EReadError").
class FileOpenError : public Error {
  public:
    explicit FileOpenError(const std::string& path, const std::string& reason);
};
class ReadError : public Error {
  public:
    explicit ReadError(const std::string& what = "unexpected end of file");
};

// A picture object of one kind cannot be assigned to a bitmap ("EConvertError").
class ConvertError : public Error {
  public:
    explicit ConvertError(const std::string& message) : Error("EConvertError", message) {}
};

// A size computation overflowed or a picture exceeds the memory limit
// ("EInvalidGraphic" with kind InvalidImage); with the picture's size the
// message says "picture too large: W × H".
[[noreturn]] void ThrowTooLarge(const std::string& formatText);
[[noreturn]] void ThrowTooLarge(const std::string& formatText, std::uint64_t width,
                                std::uint64_t height);

}  // namespace rastrel
