# `cmake --install` copies the program folder to <prefix>/lib/kestrine/ and adds
# launchers in <prefix>/bin, desktop entries, the icon, the AppStream metainfo
# and the manual pages.
include(GNUInstallDirs)

# The program folder is private to Kestrine: plain lib/, not the multiarch
# library folder GNUInstallDirs picks for /usr.
set(KESTRINE_PROGRAM_SUBDIR lib/kestrine)
set(KESTRINE_METAINFO_ID invalid.kestrine.kestrine)
# The release the metainfo and the package's change log name.
set(KESTRINE_RELEASE_DATE 2027-01-03)

# A shared library is opened, never run: no execute bits.
install(DIRECTORY ${KESTRINE_PROGRAM_DIR}/ DESTINATION ${KESTRINE_PROGRAM_SUBDIR}
        USE_SOURCE_PERMISSIONS
        PATTERN "*.so" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Values the install-time scripts below need.
install(CODE "
    set(KESTRINE_PROGRAM_SUBDIR \"${KESTRINE_PROGRAM_SUBDIR}\")
    set(KESTRINE_READELF \"${CMAKE_READELF}\")
    set(KESTRINE_STRIP \"${CMAKE_STRIP}\")
    set(KESTRINE_ENTRY_TEMPLATES \"${PROJECT_SOURCE_DIR}/cmake/install\")
    set(KESTRINE_ENTRY_DIR \"${CMAKE_BINARY_DIR}/desktop-entries\")
    set(KESTRINE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(KESTRINE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install/program_folder.cmake)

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
    if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/install/man/${PROGRAM}.1)
        set(page ${CMAKE_BINARY_DIR}/man/${PROGRAM}.1.gz)
        # -n: no name or time stamp, so the same page gives the same bytes.
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/cmake/install/man/${PROGRAM}.1 > ${page}
            DEPENDS ${PROJECT_SOURCE_DIR}/cmake/install/man/${PROGRAM}.1 VERBATIM)
        list(APPEND KESTRINE_MAN_PAGES ${page})
    endif()
endforeach()
if(KESTRINE_MAN_PAGES)
    add_custom_target(kestrine_man_pages ALL DEPENDS ${KESTRINE_MAN_PAGES})
    install(FILES ${KESTRINE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

if(TARGET kestrine)
    install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install/desktop_entries.cmake)

    file(GLOB icons ${PROJECT_SOURCE_DIR}/engine/app/icons/kestrine-*.png)
    foreach(icon ${icons})
        string(REGEX MATCH "kestrine-([0-9]+)\\.png$" found ${icon})
        install(FILES ${icon} RENAME kestrine.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/apps)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/engine/app/icons/kestrine.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    # AppStream takes screenshots only as web addresses; without a place that
    # serves docs/screenshots/ the metainfo has none.
    set(KESTRINE_SCREENSHOT_URL "" CACHE STRING
        "Web address of a folder serving docs/screenshots/, for the AppStream screenshots")
    set(KESTRINE_METAINFO_SCREENSHOTS "")
    if(KESTRINE_SCREENSHOT_URL)
        set(shots
            "settings-page0-en.png=The settings: change order, interval, resampling filter, placement and hot keys"
            "settings-page1-en.png=The wallpaper list with the preview of the selected picture"
            "tray-menu.png=The tray menu"
            "information-window.png=The information window with the current, next and previous wallpaper")
        string(APPEND KESTRINE_METAINFO_SCREENSHOTS "  <screenshots>\n")
        set(type " type=\"default\"")
        foreach(shot ${shots})
            string(REGEX MATCH "^([^=]+)=(.*)$" found "${shot}")
            string(APPEND KESTRINE_METAINFO_SCREENSHOTS
                "    <screenshot${type}>\n"
                "      <caption>${CMAKE_MATCH_2}</caption>\n"
                "      <image>${KESTRINE_SCREENSHOT_URL}/${CMAKE_MATCH_1}</image>\n"
                "    </screenshot>\n")
            set(type "")
        endforeach()
        string(APPEND KESTRINE_METAINFO_SCREENSHOTS "  </screenshots>\n")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/install/metainfo.xml.in
                   ${CMAKE_BINARY_DIR}/${KESTRINE_METAINFO_ID}.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/${KESTRINE_METAINFO_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
