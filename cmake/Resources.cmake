# Typefaces and the logo, compiled into the library as binary data.
file(GLOB SIBILIX_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png)
if(SIBILIX_RESOURCE_FILES)
    juce_add_binary_data(sibilix_resources
        HEADER_NAME SibilixBinaryData.h
        NAMESPACE SibilixBinaryData
        SOURCES ${SIBILIX_RESOURCE_FILES})
    target_link_libraries(sibilix_core PUBLIC sibilix_resources)
endif()
