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

# relvo_layer(NAME DIR LINKS...): one static library per source folder, built from the files in it.
function(relvo_layer name)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
    add_library(${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC relvo_options ${ARG_LINKS})
endfunction()

# relvo_test(NAME DIR LINKS...): one GoogleTest program made of every *_test.cpp in the folder.
function(relvo_test name)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE relvo_options relvo_test_support ${ARG_LINKS})
    target_compile_definitions(${name} PRIVATE RELVO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
endfunction()
