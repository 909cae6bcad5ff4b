# The codec libraries of the newer picture formats (WebP, AVIF, HEIF, JPEG XL).
# The image library opens them at run time by soname, so that a missing one
# fails only its own formats; the build uses their headers alone, and takes the
# sonames from the libraries those headers belong to, so the two always agree.
pkg_check_modules(CODECS REQUIRED libwebp libwebpdemux libavif libheif libjxl libjxl_threads)

# kestrine_codec_soname(<var> <library name>): the SONAME of lib<name>.so.
function(kestrine_codec_soname var name)
    find_library(codec_path NAMES ${name} HINTS ${CODECS_LIBRARY_DIRS} NO_CACHE REQUIRED)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${codec_path}
        OUTPUT_VARIABLE dump RESULT_VARIABLE failed ERROR_QUIET)
    string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
    if(failed OR NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "No SONAME in ${codec_path}")
    endif()
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

add_library(rastrel_codecs INTERFACE)
target_include_directories(rastrel_codecs SYSTEM INTERFACE ${CODECS_INCLUDE_DIRS})
target_link_libraries(rastrel_codecs INTERFACE ${CMAKE_DL_LIBS})
foreach(pair WEBP:webp WEBPDEMUX:webpdemux AVIF:avif HEIF:heif JXL:jxl JXL_THREADS:jxl_threads)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 key)
    list(GET pair 1 name)
    kestrine_codec_soname(soname ${name})
    target_compile_definitions(rastrel_codecs INTERFACE RASTREL_SONAME_${key}="${soname}")
endforeach()
