# The Windows build: the platform layer over the Win32 API, and a check
# after each link that the program needs no DLL beyond the system's.
add_library(keycomp_windows STATIC src/platform_windows.cpp)
set(keycomp_platform keycomp_windows)

function(keycomp_check_imports target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${target}>
            -P ${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake
    VERBATIM)
endfunction()
