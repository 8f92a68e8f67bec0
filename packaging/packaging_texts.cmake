# The desktop entry, the AppStream metainfo, the Debian copyright file and the changelog, made from their templates.
# What the packager has not set (homepage, screenshot folder, maintainer) is left out rather than guessed.
# Included by packaging/CMakeLists.txt, and by tests/package/packaging_texts_test.cmake, which makes the files with
# and without those settings and validates them.
#
# Reads: RELVO_APP_ID, RELVO_PACKAGE_NAME, RELVO_LICENSE, PROJECT_VERSION, RELVO_RELEASE_DATE, RELVO_RELEASE_YEAR,
# RELVO_CHANGELOG_DATE, and the optional RELVO_HOMEPAGE_URL, RELVO_SCREENSHOTS_URL and RELVO_MAINTAINER.

# The screenshot shown in software centres: the README's picture of the window switching outlets.
set(RELVO_SCREENSHOT_FILE control-mode.png)
set(RELVO_SCREENSHOT_CAPTION "Switching outlets and reading the meters of a unit")

function(relvo_write_packaging_texts template_dir output_dir)
    set(RELVO_METAINFO_URLS "")
    if(RELVO_HOMEPAGE_URL)
        set(RELVO_METAINFO_URLS "\n  <url type=\"homepage\">${RELVO_HOMEPAGE_URL}</url>")
    endif()
    set(RELVO_METAINFO_SCREENSHOTS "")
    if(RELVO_SCREENSHOTS_URL)
        string(REGEX REPLACE "/+$" "" folder "${RELVO_SCREENSHOTS_URL}")
        string(JOIN "\n" RELVO_METAINFO_SCREENSHOTS
               ""
               "  <screenshots>"
               "    <screenshot type=\"default\">"
               "      <caption>${RELVO_SCREENSHOT_CAPTION}</caption>"
               "      <image>${folder}/${RELVO_SCREENSHOT_FILE}</image>"
               "    </screenshot>"
               "  </screenshots>")
    endif()
    set(RELVO_COPYRIGHT_UPSTREAM "")
    if(RELVO_MAINTAINER)
        string(APPEND RELVO_COPYRIGHT_UPSTREAM "\nUpstream-Contact: ${RELVO_MAINTAINER}")
    endif()
    if(RELVO_HOMEPAGE_URL)
        string(APPEND RELVO_COPYRIGHT_UPSTREAM "\nSource: ${RELVO_HOMEPAGE_URL}")
    endif()
    # The changelog entry needs a signer: the maintainer, or the project when none is named (no package is made
    # then, but an install without a package still gets the changelog).
    set(RELVO_CHANGELOG_SIGNER "${RELVO_MAINTAINER}")
    if(NOT RELVO_CHANGELOG_SIGNER)
        set(RELVO_CHANGELOG_SIGNER "Relvo Setup developers")
    endif()

    configure_file(${template_dir}/relvo-setup.desktop.in ${output_dir}/${RELVO_APP_ID}.desktop @ONLY)
    configure_file(${template_dir}/relvo-setup.metainfo.xml.in ${output_dir}/${RELVO_APP_ID}.metainfo.xml @ONLY)
    configure_file(${template_dir}/copyright.in ${output_dir}/copyright @ONLY)
    configure_file(${template_dir}/changelog.in ${output_dir}/changelog @ONLY)
endfunction()
