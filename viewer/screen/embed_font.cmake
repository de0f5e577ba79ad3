# Turns a gzipped PSF font into a C++ source file holding its bytes.
#   cmake -DINPUT=font.psf.gz -DOUTPUT=font.cpp -DNAME=kFont -P embed_font.cmake
find_program(GZIP gzip REQUIRED)
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
set(raw "${OUTPUT}.psf")
execute_process(COMMAND "${GZIP}" -dc "${INPUT}" OUTPUT_FILE "${raw}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${INPUT}")
endif()
file(READ "${raw}" hex HEX)
file(REMOVE "${raw}")
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT} at build time.\n"
  "#include \"viewer/screen/embedded_fonts.h\"\n"
  "namespace screen {\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}\n};\n"
  "extern const std::size_t ${NAME}Size = ${size};\n"
  "}  // namespace screen\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
