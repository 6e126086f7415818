# korvex_add_test(name SOURCES ... [LIBS ...] [JUCE] [TIMEOUT s] [SHARDS n])
#   JUCE: link the product's shared code and the JUCE test main (a ScopedJuceInitialiser_GUI);
#   otherwise GoogleTest's own main. A JUCE assertion anywhere fails the test.
#   SHARDS: a long suite runs as n ctest entries name_1 … name_n side by side, each with its share of
#   the tests (GoogleTest's sharding). korvex_tests_of(name var) gives the entries' names.
enable_testing()
find_package(GTest REQUIRED)

function(korvex_add_test name)
    cmake_parse_arguments(T "JUCE" "TIMEOUT;SHARDS" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest korvex_warnings)
    if(T_JUCE)
        target_link_libraries(${name} PRIVATE korvex_test_main korvex_shared)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        KORVEX_CONFORMANCE_DIR="${KORVEX_CONFORMANCE_DIR}"
        KORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        KORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set(entries "")
    if(T_SHARDS GREATER 1)
        math(EXPR last "${T_SHARDS} - 1")
        foreach(shard RANGE ${last})
            math(EXPR number "${shard} + 1")
            add_test(NAME ${name}_${number} COMMAND ${name})
            set(environment GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${shard} ${T_ENV})
            set_tests_properties(${name}_${number} PROPERTIES ENVIRONMENT "${environment}")
            list(APPEND entries ${name}_${number})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
        if(T_ENV)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
        endif()
        set(entries ${name})
    endif()
    set_tests_properties(${entries} PROPERTIES
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure"
        TIMEOUT ${T_TIMEOUT})
    set_property(GLOBAL PROPERTY KORVEX_TESTS_OF_${name} ${entries})
endfunction()

# The ctest entries of a test executable made by korvex_add_test (one, or one per shard).
function(korvex_tests_of name var)
    get_property(entries GLOBAL PROPERTY KORVEX_TESTS_OF_${name})
    set(${var} ${entries} PARENT_SCOPE)
endfunction()
