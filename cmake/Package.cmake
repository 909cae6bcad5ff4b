# The Debian package (`cpack -G DEB` in a build configured with the package
# preset) and its install test.
set(KESTRINE_PACKAGE_MAINTAINER "The Kestrine authors <kestrine@kestrine.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

# The package's own documents: a native package carries changelog.gz beside
# the copyright file.
set(doc_dir ${CMAKE_BINARY_DIR}/package-doc)
execute_process(COMMAND date -u -R -d ${KESTRINE_RELEASE_DATE}
    OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/install/changelog.in ${doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND gzip -9nc ${doc_dir}/changelog > ${doc_dir}/changelog.gz
    DEPENDS ${doc_dir}/changelog VERBATIM)
add_custom_target(kestrine_package_doc ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/install/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrine)

# The packages that provide what the programs open at run time (the codec
# libraries, the sound library): recommended, as each only adds a feature.
function(kestrine_package_of var soname)
    execute_process(COMMAND dpkg-query -S "*/${soname}"
        OUTPUT_VARIABLE owners RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT owners MATCHES "^([^:, ]+)")
        message(FATAL_ERROR "No installed package holds ${soname}")
    endif()
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

set(recommends)
foreach(name webp webpdemux avif heif jxl jxl_threads)
    kestrine_codec_soname(soname ${name})
    kestrine_package_of(owner ${soname})
    list(APPEND recommends ${owner})
endforeach()
# A font with the Chinese characters, which the Chinese language file needs.
list(APPEND recommends libsdl2-mixer-2.0-0 fonts-noto-cjk)
list(REMOVE_DUPLICATES recommends)
list(JOIN recommends ", " recommends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KESTRINE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop wallpaper changer with a tray icon")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrine keeps a list of pictures and, on an interval, at start-up or on
command, puts the next one on the desktop: forward, backward or shuffled,
fitted to the screen in one of seven placement modes with one of seven
resampling filters. It lives in the tray, skips a change while a chosen
application is in front, counts changes and run time, and can play a sound
after each change.

The package holds the engine (kestrine), its settings program (kestrine-ui),
the command-line client kestrinectl for desktop shortcuts and scripts, and the
image library with its command-line front end rastrel.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# librastrel.so is the package's own, found beside the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KESTRINE_PROGRAM_DIR})
# Qt's own platform for Wayland sessions, where the programs start first.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktop entries are written at install time with the final prefix, so
# cpack installs with DESTDIR into /usr rather than into a staging prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# Installs the package on this machine (it needs root) and removes it again;
# only in package builds, since it changes the system.
add_test(NAME package_install
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package_install PROPERTIES LABELS package TIMEOUT 600 SKIP_RETURN_CODE 77)
# The same package in a fresh minimal root, where only its declared
# dependencies are present.
add_test(NAME package_clean_root
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/clean_root_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package_clean_root PROPERTIES LABELS package TIMEOUT 900 SKIP_RETURN_CODE 77)
