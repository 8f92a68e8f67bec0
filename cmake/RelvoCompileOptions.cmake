# Warning and sanitizer flags shared by every target of the project.
add_library(relvo_options INTERFACE)
target_compile_options(relvo_options INTERFACE -Wall -Wextra -Wpedantic)
if(RELVO_WERROR)
    target_compile_options(relvo_options INTERFACE -Werror)
endif()
if(RELVO_SANITIZE)
    target_compile_options(relvo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
    target_link_options(relvo_options INTERFACE -fsanitize=address,undefined)
endif()
if(RELVO_LIBFUZZER)
    # Coverage feedback from the libraries too, not only from the fuzz target's own file.
    target_compile_options(relvo_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The *.cpp and *.h files of the current source folder, and of its subfolders too when recurse is true.
function(relvo_sources out recurse)
    if(recurse)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    else()
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# With Ninja, a target's moc step reruns only when a file it has read before changes, so a header added later
# (a new dialog, after a pull) got no moc in a reused build folder and the link failed. The globs above make
# CMake configure again when files come or go; a changed source list then drops the step's timestamp, so the
# next build runs moc again.
function(relvo_autogen_follows_sources name sources)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen_sources.txt)
    string(JOIN "\n" now ${sources})
    set(before "")
    if(EXISTS ${list_file})
        file(READ ${list_file} before)
    endif()
    if(NOT now STREQUAL before)
        file(WRITE ${list_file} "${now}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    endif()
endfunction()

# relvo_layer(NAME [RECURSE] LINKS...): one static library per source folder, built from the files in it (and in
# its subfolders with RECURSE).
function(relvo_layer name)
    cmake_parse_arguments(ARG "RECURSE" "" "LINKS" ${ARGN})
    relvo_sources(sources ${ARG_RECURSE})
    list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
    add_library(${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC relvo_options ${ARG_LINKS})
    relvo_autogen_follows_sources(${name} "${sources}")
endfunction()

include(GoogleTest)

# The resource lock of every test that binds fixed loopback addresses or ports: such tests never run side by side.
set(RELVO_LOOPBACK_LOCK relvo_loopback)

# relvo_test(NAME [WIDGETS] [RECURSE] LINKS...): one GoogleTest program made of the sources in the folder (and in
# its subfolders with RECURSE). Its main runs a QCoreApplication, or a QApplication with WIDGETS.
# Every case is a ctest entry of its own, NAME.Suite.Case, so a skipped case shows in ctest's summary; each runs in a
# process of its own. Cases bind fixed loopback addresses and ports, so none runs beside another (even under
# ctest -j): they share one resource lock with every other test that does.
function(relvo_test name)
    cmake_parse_arguments(ARG "WIDGETS;RECURSE" "" "LINKS" ${ARGN})
    relvo_sources(sources ${ARG_RECURSE})
    if(NOT sources)
        return()
    endif()
    if(ARG_WIDGETS)
        set(support relvo_widgets_test_support)
    else()
        set(support relvo_test_support)
    endif()
    add_executable(${name} ${sources})
    relvo_autogen_follows_sources(${name} "${sources}")
    target_link_libraries(${name} PRIVATE relvo_options ${support} ${ARG_LINKS})
    target_compile_definitions(${name} PRIVATE RELVO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300
                                    RESOURCE_LOCK ${RELVO_LOOPBACK_LOCK})
endfunction()
