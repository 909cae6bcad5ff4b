# One INTERFACE target carries the warning flags and defines of every target.
add_library(kestrine_options INTERFACE)
target_compile_features(kestrine_options INTERFACE cxx_std_20)
target_compile_options(kestrine_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2
    $<$<BOOL:${KESTRINE_WERROR}>:-Werror>)
target_compile_definitions(kestrine_options INTERFACE
    _FILE_OFFSET_BITS=64
    KESTRINE_VERSION_TEXT="v2.0")

if(KESTRINE_SANITIZE)
    target_compile_options(kestrine_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(kestrine_options INTERFACE -fsanitize=address,undefined)
endif()
