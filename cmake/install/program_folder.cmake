# Runs at install time on the copied program folder. The folder is copied as
# the build laid it, so what install(TARGETS) would do to its copies is done
# here: the run path keeps $ORIGIN (the library beside the programs) but loses
# the build tree's folders, which would be searched before the system's and so
# let whoever can write there replace a library; `cmake --install --strip`
# (and cpack) strip them. Expects KESTRINE_PROGRAM_SUBDIR, KESTRINE_READELF and
# KESTRINE_STRIP.
file(GLOB installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KESTRINE_PROGRAM_SUBDIR}/*")
foreach(file ${installed})
    if(IS_DIRECTORY "${file}" OR IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${KESTRINE_READELF}" -d "${file}"
        OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
        file(RPATH_SET FILE "${file}" NEW_RPATH "$ORIGIN")
    endif()
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND "${KESTRINE_STRIP}" --strip-unneeded
            --remove-section=.comment --remove-section=.note "${file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
