# -DKORVEX_SANITIZE=address,undefined (or thread) instruments every target.
set(KORVEX_SANITIZE "" CACHE STRING "Comma-separated list of sanitizers")
if(KORVEX_SANITIZE)
    add_compile_options(-fsanitize=${KORVEX_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KORVEX_SANITIZE})
endif()
