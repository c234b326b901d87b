# Writes a C++ source that holds the bytes of INPUT as the array behind FrameworkText(), so that
# the framework include reaches every generated program exactly as it stands in the repository.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<source> -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# One source line per line of the file.
string(REPLACE "'\\x0a'," "'\\x0a',\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${INPUT}; do not edit.\n"
"#include \"execution/framework_text.h\"\n\n"
"namespace vorantis {\nnamespace {\nconstexpr char kBytes[] = {\n${bytes}'\\0'};\n}  // namespace\n\n"
"std::string_view FrameworkText() { return {kBytes, sizeof kBytes - 1}; }\n\n"
"}  // namespace vorantis\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
