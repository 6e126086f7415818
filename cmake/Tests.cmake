# korvex_add_test(name SOURCES ... [LIBS ...] [JUCE] [TIMEOUT s])
#   JUCE: link the product's shared code and the JUCE test main (a ScopedJuceInitialiser_GUI);
#   otherwise GoogleTest's own main. A JUCE assertion anywhere fails the test.
enable_testing()
find_package(GTest REQUIRED)

function(korvex_add_test name)
    cmake_parse_arguments(T "JUCE" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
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
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure"
        TIMEOUT ${T_TIMEOUT})
    if(T_ENV)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
    endif()
endfunction()
