# Writes OUTPUT, a C++ source defining the bytes of INPUT as
# selfshowViewerImage and their number as selfshowViewerImageSize.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 sixteen)
string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by embed_viewer_image.cmake.\n"
  "#include \"dos/viewer_image.h\"\n\n"
  "const unsigned char selfshowViewerImage[] = {\n    ${bytes}\n};\n"
  "const unsigned long selfshowViewerImageSize = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
