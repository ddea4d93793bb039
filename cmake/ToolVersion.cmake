# The publisher's tools as they ship: a version resource saying which tool
# and which version it is (resources/tool_version.rc.in), and no symbols or
# debug sections, whatever the build type.
function(patch_shipped_tool target description)
    set(TOOL_NAME ${target})
    set(TOOL_DESCRIPTION "${description}")
    set(written ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${CMAKE_SOURCE_DIR}/resources/tool_version.rc.in ${written} @ONLY)
    target_sources(${target} PRIVATE ${written})
    target_link_options(${target} PRIVATE -s)
endfunction()
