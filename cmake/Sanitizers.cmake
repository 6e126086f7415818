# -DKORVEX_SANITIZE=address,undefined (or thread) instruments every target. A finding ends the
# program with an error, so the test that made it fails.
set(KORVEX_SANITIZE "" CACHE STRING "Comma-separated list of sanitizers")
if(KORVEX_SANITIZE)
    add_compile_options(-fsanitize=${KORVEX_SANITIZE} -fno-omit-frame-pointer)
    if(KORVEX_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
    add_link_options(-fsanitize=${KORVEX_SANITIZE})
endif()

# korvex_thread_test(test...): tests that cross threads. The ThreadSanitizer build runs exactly these
# (ctest label "threads"; target korvex_thread_tests builds them).
add_custom_target(korvex_thread_tests)
function(korvex_thread_test)
    foreach(t ${ARGN})
        set_property(TEST ${t} APPEND PROPERTY LABELS threads)
        add_dependencies(korvex_thread_tests ${t})
    endforeach()
endfunction()
