# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedFile.cmake
# Writes a C++ source holding the input file's bytes as the array dyx::embedded::SYMBOL and its
# length as SYMBOL_size, so that the program carries the file and reads nothing from disk.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
if(size EQUAL 0)
    set(body "0")
else()
    # Sixteen bytes a line keeps the generated file readable and the compiler's lines short.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
    string(REGEX REPLACE "((0x..,){16})" "\\1\n" body "${body}")
endif()
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
     "// Generated at build time from ${source}; edit the file, not this.\n"
     "#include <cstddef>\n\n"
     "namespace dyx::embedded\n{\n"
     "extern const unsigned char ${SYMBOL}[] = {\n${body}\n};\n"
     "extern const std::size_t ${SYMBOL}_size = ${size};\n"
     "} // namespace dyx::embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
