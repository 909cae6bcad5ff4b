# `cmake --install` copies the program folder to <prefix>/lib/kestrine/ and adds
# launchers in <prefix>/bin, a desktop entry and the icon.
include(GNUInstallDirs)

install(DIRECTORY ${KESTRINE_PROGRAM_DIR}/ DESTINATION ${CMAKE_INSTALL_LIBDIR}/kestrine
        USE_SOURCE_PERMISSIONS)

foreach(pair kestrine:kestrine kestrine-ui:kestrine-ui rastrel_tool:rastrel kestrinectl:kestrinectl)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 target)
    list(GET pair 1 PROGRAM)
    if(NOT TARGET ${target})
        continue()
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/install/launcher.in
                   ${CMAKE_BINARY_DIR}/launchers/${PROGRAM} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${PROGRAM}
            DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

foreach(entry kestrine kestrine-ui)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/install/${entry}.desktop.in
                   ${CMAKE_BINARY_DIR}/${entry}.desktop @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/${entry}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/engine/app/icons/kestrine.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
