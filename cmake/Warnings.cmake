# Compiler warnings shared by every target of ours.
add_library(copter_warnings INTERFACE)
target_compile_options(copter_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(COPTER_WARNINGS_AS_ERRORS)
  target_compile_options(copter_warnings INTERFACE -Werror)
endif()
