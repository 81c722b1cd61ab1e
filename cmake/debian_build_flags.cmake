# Debian's hardening flags for the build a package is made from: dpkg-buildflags with every
# hardening feature (stack protector, fortified functions, read-only relocations bound at start),
# asked at every configure, so an existing build directory gets them too and they follow the
# machine's dpkg. They go in front of the build type's own flags, where CMake puts CXXFLAGS and
# LDFLAGS from the environment, so the build type's optimisation (-O3 for Release) still governs.
option(ZAN_DEBIAN_BUILD_FLAGS "Build with Debian's hardening flags from dpkg-buildflags (the package's build)" OFF)
if(NOT ZAN_DEBIAN_BUILD_FLAGS)
  return()
endif()

find_program(ZAN_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ZAN_DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (Debian's dpkg-dev) is missing: building without Debian's hardening flags")
  return()
endif()

# Asked from the source directory, whose path dpkg-buildflags maps away for reproducible builds.
function(zan_debian_build_flag variable flag)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${ZAN_DPKG_BUILDFLAGS} --get ${flag}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${flag} failed (${status})")
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

zan_debian_build_flag(cppflags CPPFLAGS)
zan_debian_build_flag(cxxflags CXXFLAGS)
zan_debian_build_flag(ldflags LDFLAGS)
# The project is C++ alone (no CFLAGS to apply); CMake has no CPPFLAGS, so they join CXXFLAGS.
# Position-independent executables are Debian's compilers' default, so no flag asks for them.
string(PREPEND CMAKE_CXX_FLAGS "${cppflags} ${cxxflags} ")
foreach(kind EXE SHARED MODULE)
  string(PREPEND CMAKE_${kind}_LINKER_FLAGS "${ldflags} ")
endforeach()

message(STATUS "Debian build flags: ${cppflags} ${cxxflags}; linking: ${ldflags}")
