# kestrine_embed(<target> <file> <symbol>): compiles the bytes of <file> into <target>.
function(kestrine_embed target file symbol)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
    add_custom_command(OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DNAME=${symbol}
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
        DEPENDS "${file}" ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
        COMMENT "Embedding ${file}")
    target_sources(${target} PRIVATE "${out}")
endfunction()

# Each test case must end within the limit of its label, so a hang costs that limit, not
# the run: unit and widget tests take a second or two; the end-to-end tests start X
# servers and programs, and their slowest take some 15 s on a loaded machine.
set(KESTRINE_TEST_TIMEOUT_SCALE 1 CACHE STRING
    "Factor on every test's time limit, for builds that run slower (the sanitizers)")
set(KESTRINE_TEST_TIMEOUT 60)
set(KESTRINE_TEST_TIMEOUT_E2E 120)

# kestrine_gtest(<name> [SERIAL] LABELS <labels...> SOURCES <files...> LIBS <libs...>)
# SERIAL: the tests time real contention between processes, so they run alone.
function(kestrine_gtest name)
    cmake_parse_arguments(T "SERIAL" "" "LABELS;SOURCES;LIBS" ${ARGN})
    set(serial FALSE)
    if(T_SERIAL)
        set(serial TRUE)
    endif()
    set(timeout ${KESTRINE_TEST_TIMEOUT})
    if("e2e" IN_LIST T_LABELS)
        set(timeout ${KESTRINE_TEST_TIMEOUT_E2E})
    endif()
    math(EXPR timeout "${timeout} * ${KESTRINE_TEST_TIMEOUT_SCALE}")
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE kestrine_options GTest::gtest GTest::gtest_main ${T_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        PROPERTIES LABELS "${T_LABELS}" RUN_SERIAL ${serial} TIMEOUT ${timeout}
        DISCOVERY_TIMEOUT 60)
endfunction()
