# -DKORVEX_SANITIZE=address,undefined (or thread) instruments every target. scripts/test runs them with
# halt_on_error and the suppressions in tests/common/sanitizers/, so a finding fails its test.
set(KORVEX_SANITIZE "" CACHE STRING "Comma-separated list of sanitizers")
if(KORVEX_SANITIZE)
    add_compile_options(-fsanitize=${KORVEX_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KORVEX_SANITIZE})
    # Instrumented at -O2 with full debug information, JUCE's larger modules take 4 GB and minutes
    # each to build; -O1 with line tables halves both and keeps every report's file and line.
    foreach(lang C CXX)
        string(REPLACE "-O2" "-O1" CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    endforeach()
endif()

# korvex_thread_test(test...): tests that cross threads. The ThreadSanitizer build runs exactly these
# (ctest label "threads"; target korvex_thread_tests builds them).
add_custom_target(korvex_thread_tests)
function(korvex_thread_test)
    foreach(t ${ARGN})
        korvex_tests_of(${t} entries)
        set_property(TEST ${entries} APPEND PROPERTY LABELS threads)
        add_dependencies(korvex_thread_tests ${t})
    endforeach()
endfunction()
