# SPDX-License-Identifier: GPL-3.0-or-later
# Finds OpenCV's core and imgproc modules (Debian: libopencv-imgproc-dev, which
# brings libopencv-core-dev) without OpenCV's own CMake package, which Debian
# ships only in libopencv-dev together with every other module.
# Defines OpenCV::core and OpenCV::imgproc, and OpenCVImgproc_VERSION.
find_path(OpenCVImgproc_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
# cvconfig.h and the version header live in the architecture's include folder on Debian.
find_path(OpenCVImgproc_CONFIG_DIR opencv2/cvconfig.h PATH_SUFFIXES opencv4 ${CMAKE_LIBRARY_ARCHITECTURE}/opencv4)
find_library(OpenCVImgproc_CORE_LIBRARY NAMES opencv_core)
find_library(OpenCVImgproc_IMGPROC_LIBRARY NAMES opencv_imgproc)

if(OpenCVImgproc_INCLUDE_DIR AND EXISTS "${OpenCVImgproc_INCLUDE_DIR}/opencv2/core/version.hpp")
  file(STRINGS "${OpenCVImgproc_INCLUDE_DIR}/opencv2/core/version.hpp" _opencv_version_lines
       REGEX "#define CV_VERSION_(MAJOR|MINOR|REVISION) ")
  foreach(_part MAJOR MINOR REVISION)
    string(REGEX REPLACE ".*#define CV_VERSION_${_part} +([0-9]+).*" "\\1" _opencv_${_part} "${_opencv_version_lines}")
  endforeach()
  set(OpenCVImgproc_VERSION "${_opencv_MAJOR}.${_opencv_MINOR}.${_opencv_REVISION}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVImgproc
  REQUIRED_VARS OpenCVImgproc_IMGPROC_LIBRARY OpenCVImgproc_CORE_LIBRARY OpenCVImgproc_INCLUDE_DIR
  VERSION_VAR OpenCVImgproc_VERSION)

if(OpenCVImgproc_FOUND)
  set(_opencv_includes "${OpenCVImgproc_INCLUDE_DIR}")
  if(OpenCVImgproc_CONFIG_DIR AND NOT OpenCVImgproc_CONFIG_DIR STREQUAL OpenCVImgproc_INCLUDE_DIR)
    list(APPEND _opencv_includes "${OpenCVImgproc_CONFIG_DIR}")
  endif()
  if(NOT TARGET OpenCV::core)
    add_library(OpenCV::core UNKNOWN IMPORTED)
    # System headers: their warnings are not ours.
    set_target_properties(OpenCV::core PROPERTIES
      IMPORTED_LOCATION "${OpenCVImgproc_CORE_LIBRARY}"
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_opencv_includes}"
      INTERFACE_INCLUDE_DIRECTORIES "${_opencv_includes}")
  endif()
  if(NOT TARGET OpenCV::imgproc)
    add_library(OpenCV::imgproc UNKNOWN IMPORTED)
    set_target_properties(OpenCV::imgproc PROPERTIES
      IMPORTED_LOCATION "${OpenCVImgproc_IMGPROC_LIBRARY}"
      INTERFACE_LINK_LIBRARIES OpenCV::core)
  endif()
endif()
mark_as_advanced(OpenCVImgproc_INCLUDE_DIR OpenCVImgproc_CONFIG_DIR OpenCVImgproc_CORE_LIBRARY
                 OpenCVImgproc_IMGPROC_LIBRARY)
