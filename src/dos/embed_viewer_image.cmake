# Writes OUTPUT, a C++ source defining the bytes of INPUT as
# selfshowViewerImage and their number as selfshowViewerImageSize, and the
# image offset of the viewer's displayType: the `viewer` symbol of SYMBOLS
# (nm -n of the linked viewer) plus the field's offset, one less than the
# size of the probe in PROBE (nm -S of state_offsets.o).
file(READ "${INPUT}" hex HEX)
file(READ "${SYMBOLS}" symbols)
string(REGEX MATCH "([0-9a-f]+) [tTdDbB] viewer\n" found "${symbols}")
if(NOT found)
  message(FATAL_ERROR "${SYMBOLS} has no symbol viewer")
endif()
set(viewer_at "${CMAKE_MATCH_1}")
file(READ "${PROBE}" probe)
string(REGEX MATCH "[0-9a-f]+ ([0-9a-f]+) [rRdD] displayTypeProbe" found "${probe}")
if(NOT found)
  message(FATAL_ERROR "${PROBE} has no symbol displayTypeProbe")
endif()
math(EXPR display_type_at "0x${viewer_at} + 0x${CMAKE_MATCH_1} - 1")
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 sixteen)
string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by embed_viewer_image.cmake.\n"
  "#include \"dos/viewer_image.h\"\n\n"
  "const unsigned char selfshowViewerImage[] = {\n    ${bytes}\n};\n"
  "const unsigned long selfshowViewerImageSize = ${size};\n"
  "const unsigned long selfshowViewerDisplayTypeAt = ${display_type_at};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
