# Fails unless the given binary defines all ten t-design tables: they are built by their own
# object's static initialisation, which nothing else references, so a link that drops that
# object drops them silently. Run as: cmake -DNM=<nm> -DARTEFACT=<binary> -P <this file>
foreach(var NM ARTEFACT)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not given")
    endif()
endforeach()
if(NOT EXISTS "${ARTEFACT}")
    message(FATAL_ERROR "No such artefact: ${ARTEFACT}")
endif()

execute_process(COMMAND "${NM}" --demangle --defined-only "${ARTEFACT}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${ARTEFACT}: ${errors}")
endif()

set(missing "")
foreach(rows IN ITEMS 6 12 24 48 70 94 120 156 204 240)
    # A data symbol: bss, data or read-only data, local or global.
    if(NOT symbols MATCHES "[ \n][bBdDrR] SphericalTDesigns::tDesign${rows}\n")
        list(APPEND missing tDesign${rows})
    endif()
endforeach()

if(missing)
    message(FATAL_ERROR "${ARTEFACT} lacks the t-design tables: ${missing}")
endif()
message(STATUS "${ARTEFACT} holds all ten t-design tables")
