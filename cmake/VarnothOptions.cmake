# Compiler settings shared by every target of the project.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_library(varnoth_options INTERFACE)
# Wrapping signed arithmetic is a safety net only: console arithmetic goes through core/base helpers.
# No fast-math anywhere, so floating-point results are the same from build to build.
target_compile_options(varnoth_options INTERFACE -Wall -Wextra -fwrapv -fno-fast-math)
if(VARNOTH_WERROR)
    target_compile_options(varnoth_options INTERFACE -Werror)
    # g++ 12 at -O3 (and under ThreadSanitizer's instrumentation) reports out-of-bounds copies inside
    # libstdc++'s inlined vector code that cannot happen (its flow analysis loses the size checks). They
    # stay visible as warnings in Release and ThreadSanitizer builds; the ASan and UBSan build, where
    # every test runs, keeps them as errors.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(varnoth_false_bounds -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=stringop-overread
                                 -Wno-error=restrict -Wno-error=maybe-uninitialized)
        target_compile_options(varnoth_options INTERFACE "$<$<CONFIG:Release>:${varnoth_false_bounds}>")
        if(VARNOTH_SANITIZE_THREAD)
            target_compile_options(varnoth_options INTERFACE ${varnoth_false_bounds})
        endif()
    endif()
endif()
if(VARNOTH_SANITIZE)
    target_compile_options(varnoth_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                     -fno-omit-frame-pointer)
    target_link_options(varnoth_options INTERFACE -fsanitize=address,undefined)
endif()
if(VARNOTH_SANITIZE_THREAD)
    target_compile_options(varnoth_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(varnoth_options INTERFACE -fsanitize=thread)
endif()
target_include_directories(varnoth_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_features(varnoth_options INTERFACE cxx_std_20)

# varnoth_core_library(NAME [FOLDERS dirs...] LINKS libs...)
# One static library per core directory, built from every .cpp file in it; LINKS names exactly the
# libraries it may use. FOLDERS names further directories (relative to this one) whose .cpp files join the
# same library, for two areas that call each other and so build one library.
function(varnoth_core_library name)
    cmake_parse_arguments(ARG "" "" "LINKS;FOLDERS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(folder ${ARG_FOLDERS})
        file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND sources ${more})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC varnoth_options ${ARG_LINKS})
    set_property(GLOBAL APPEND PROPERTY VARNOTH_CORE_LIBRARIES ${name})
endfunction()
