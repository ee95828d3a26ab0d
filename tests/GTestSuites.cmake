# morvex_gtest_suites(OUT SOURCE...) sets OUT to the GoogleTest suites that SOURCE... define (the
# first argument of each TEST or TEST_F), for test programs that must run under a launcher of
# their own and so get one CTest entry per suite rather than one per test. Reading the sources
# rather than the program keeps the build from running it; CMake reads them again when they
# change, so a new suite gets its entry.
function(morvex_gtest_suites out)
    set(suites)
    foreach(source IN LISTS ARGN)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(STRINGS ${source} lines REGEX "^TEST(_F)?\\([A-Za-z0-9_]+,")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
            list(APPEND suites ${suite})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    set(${out} ${suites} PARENT_SCOPE)
endfunction()
