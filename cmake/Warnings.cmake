# Compiler warnings shared by every target of ours.
add_library(copter_warnings INTERFACE)
target_compile_options(copter_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(COPTER_WARNINGS_AS_ERRORS)
  target_compile_options(copter_warnings INTERFACE -Werror)
endif()
# g++ 12's optimiser reports overlapping copies and uninitialised reads inside the standard
# library's strings and optionals that cannot happen (string concatenation, moved-from
# profiles); the debug builds and clang keep checking our own code for both.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(copter_warnings INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict -Wno-maybe-uninitialized>)
endif()
