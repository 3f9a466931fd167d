# Finds the OpenCV module packages of Debian (libopencv-<module>-dev), which ship
# neither an OpenCVConfig.cmake nor a pkg-config file.
#
#   find_package(VqxOpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
#
# gives one imported target per component, VqxOpenCV::<module>, with the headers
# below "opencv4/" on its include path.
find_path(VqxOpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)

set(VqxOpenCV_LIBRARIES)
foreach(module ${VqxOpenCV_FIND_COMPONENTS})
  find_library(VqxOpenCV_${module}_LIBRARY opencv_${module})
  if(VqxOpenCV_${module}_LIBRARY AND VqxOpenCV_INCLUDE_DIR)
    set(VqxOpenCV_${module}_FOUND TRUE)
    list(APPEND VqxOpenCV_LIBRARIES ${VqxOpenCV_${module}_LIBRARY})
    if(NOT TARGET VqxOpenCV::${module})
      add_library(VqxOpenCV::${module} UNKNOWN IMPORTED)
      set_target_properties(VqxOpenCV::${module} PROPERTIES
        IMPORTED_LOCATION ${VqxOpenCV_${module}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${VqxOpenCV_INCLUDE_DIR})
    endif()
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(VqxOpenCV REQUIRED_VARS VqxOpenCV_INCLUDE_DIR HANDLE_COMPONENTS)
mark_as_advanced(VqxOpenCV_INCLUDE_DIR)
