# One sanitizer set for the whole build, framework code included, so that every buffer the
# plug-in touches is checked.
if(SIBILIX_SANITIZE)
    string(REPLACE "," ";" _sanitizers "${SIBILIX_SANITIZE}")
    foreach(_s IN LISTS _sanitizers)
        add_compile_options(-fsanitize=${_s})
        add_link_options(-fsanitize=${_s})
    endforeach()
    add_compile_options(-fno-omit-frame-pointer -g1)
endif()
