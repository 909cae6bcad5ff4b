# The engine's desktop presence (tray icon, menus, balloons, information window,
# About box, hot keys, sound) as a library, so tests link it without the program.
add_library(kestrine_engine_desktop STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tray_icon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/balloon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/info_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_presence.cpp)
target_link_libraries(kestrine_engine_desktop PUBLIC kestrine_engine_core kestrine_monitors
    kestrine_platform_desktop Qt6::Widgets Qt6::Gui Qt6::Core)
target_compile_definitions(kestrine_engine_desktop PRIVATE QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT)
set(icon_files)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND icon_files icons/kestrine-${size}.png)
endforeach()
qt_add_resources(kestrine_engine_desktop kestrine_icons PREFIX /kestrine
    BASE ${CMAKE_CURRENT_LIST_DIR} FILES ${icon_files})
