# SPDX-License-Identifier: GPL-3.0-or-later
# Finds libwebm's parser (Debian: libwebm-dev), which ships a library and its
# parser's headers but no pkg-config or CMake file. The tests read the
# program's WebM files back with it. Defines WebmParser::WebmParser.
find_path(WebmParser_INCLUDE_DIR webm/webm_parser.h)
find_library(WebmParser_LIBRARY NAMES webm)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(WebmParser REQUIRED_VARS WebmParser_LIBRARY WebmParser_INCLUDE_DIR)

if(WebmParser_FOUND AND NOT TARGET WebmParser::WebmParser)
  add_library(WebmParser::WebmParser UNKNOWN IMPORTED)
  # System headers: their warnings are not ours.
  set_target_properties(WebmParser::WebmParser PROPERTIES
    IMPORTED_LOCATION "${WebmParser_LIBRARY}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${WebmParser_INCLUDE_DIR}"
    INTERFACE_INCLUDE_DIRECTORIES "${WebmParser_INCLUDE_DIR}")
endif()
mark_as_advanced(WebmParser_INCLUDE_DIR WebmParser_LIBRARY)
