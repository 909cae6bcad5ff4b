# Turns a file into a C++ source defining `const unsigned char NAME[]` and `NAME_size`,
# so a program carries the bytes of a shipped file (the built-in language file).
# Called in script mode: cmake -DIN=... -DOUT=... -DNAME=... -P EmbedFile.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE "${OUT}" "#include <cstddef>\nextern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}_size;\nconst unsigned char ${NAME}[] = {${body}0x00};\nconst std::size_t ${NAME}_size = ${size};\n")
