# Runs at install time, when the prefix is final (`cmake --install --prefix`
# may differ from the configured one): writes the desktop entries with the
# launchers' absolute path, because `bin` of an arbitrary prefix is rarely on
# PATH. Expects KESTRINE_ENTRY_TEMPLATES, KESTRINE_ENTRY_DIR, KESTRINE_BINDIR
# and KESTRINE_DATADIR from the install(CODE) before it.
function(kestrine_absolute var dir)
    if(IS_ABSOLUTE "${dir}")
        set(${var} "${dir}" PARENT_SCOPE)
    else()
        set(${var} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

kestrine_absolute(bindir "${KESTRINE_BINDIR}")
kestrine_absolute(datadir "${KESTRINE_DATADIR}")

# Each entry starts the launcher of its own name.
foreach(entry kestrine kestrine-ui)
    set(KESTRINE_EXEC "${bindir}/${entry}")
    # Exec= splits at blanks and gives \ " ` $ % their own meaning: a path with
    # more than plain characters is quoted and escaped, and the key file's own
    # escaping then doubles every backslash.
    if(NOT KESTRINE_EXEC MATCHES "^[A-Za-z0-9/._+-]*$")
        string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${KESTRINE_EXEC}")
        string(REPLACE "\\" "\\\\" quoted "${quoted}")
        string(REPLACE "%" "%%" quoted "${quoted}")
        set(KESTRINE_EXEC "\"${quoted}\"")
    endif()
    set(out "${KESTRINE_ENTRY_DIR}/${entry}.desktop")
    configure_file("${KESTRINE_ENTRY_TEMPLATES}/${entry}.desktop.in" "${out}" @ONLY)
    file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${out}")
endforeach()
