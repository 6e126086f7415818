# Project code builds warning-free at -Wall -Wextra. The flags go on the project's own
# source files, not on the JUCE module sources compiled into the same target.
set(KORVEX_WARNING_FLAGS -Wall -Wextra)
option(KORVEX_WERROR "Treat warnings in project code as errors" OFF)
if(KORVEX_WERROR)
    list(APPEND KORVEX_WARNING_FLAGS -Werror)
endif()

add_library(korvex_warnings INTERFACE)
target_compile_options(korvex_warnings INTERFACE ${KORVEX_WARNING_FLAGS})

# korvex_sources(target file...): add project sources to a target with the warning flags.
function(korvex_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${KORVEX_WARNING_FLAGS}")
endfunction()
