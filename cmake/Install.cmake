# How Relvo Setup installs like any Linux desktop program: the programs, the desktop entry with its icon and
# AppStream metainfo, man pages made from the programs' own --help, bash completion for relvoctl, and the Debian
# package that `cpack -G DEB` builds. Included by the top-level CMakeLists.txt once every program target exists;
# the desktop parts follow the relvo-setup target, so a tree without the window still installs the rest.
include(GNUInstallDirs)

# Names written once: the package and the licence. The application id (the top-level CMakeLists.txt, as the program
# needs it too) names the desktop entry, the icon and the metainfo. Where the project is published and who
# maintains the package are the packager's to say: the metainfo and the copyright file leave out what is not set,
# and a Debian package is only made with a maintainer (scripts/package also takes DEBFULLNAME and DEBEMAIL).
set(RELVO_PACKAGE_NAME relvo-setup)
set(RELVO_LICENSE GPL-3.0-or-later)
set(RELVO_HOMEPAGE_URL "" CACHE STRING "The project's homepage (https://...), or empty")
set(RELVO_SCREENSHOTS_URL "" CACHE STRING "The folder URL where docs/images is published, or empty")
set(RELVO_MAINTAINER "" CACHE STRING "The package's maintainer, \"Name <address>\"; needed to make a Debian package")
set(RELVO_SUMMARY "set up, switch and meter Relvo switched power strips")
set(RELVO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${RELVO_PACKAGE_NAME})

# The release date is the date of the commit built (or SOURCE_DATE_EPOCH when the builder sets one), so the
# changelog, the metainfo and the copyright year do not change from one build of the same sources to the next.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE relvo_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(relvo_commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} ${relvo_commit_time})
    endif()
endif()
string(TIMESTAMP RELVO_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP RELVO_RELEASE_YEAR "%Y" UTC)
string(TIMESTAMP RELVO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(relvo_programs relvoctl relvo-sim)
if(TARGET relvo-setup)
    list(PREPEND relvo_programs relvo-setup)
endif()
install(TARGETS ${relvo_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(RELVO_COMPLETION_FILE ${PROJECT_BINARY_DIR}/packaging/completion/relvoctl)
add_subdirectory(packaging)

# The Debian package. Its dependencies are computed by dpkg-shlibdeps from the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${RELVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Relvo Setup developers")
if(RELVO_MAINTAINER)
    set(CPACK_PACKAGE_CONTACT ${RELVO_MAINTAINER})
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${RELVO_SUMMARY}")
# Lines of the long description stay under 80 columns, as Debian asks; CPack indents them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Relvo Setup finds Relvo switched power strips on the local network, switches"
       "their outlets, reads their meters, downloads a unit's whole configuration,"
       "edits it off-line, keeps it in enciphered configuration files and uploads it"
       "back."
       ""
       "The package holds the desktop program relvo-setup, its command-line companion"
       "relvoctl (configuration files, outlets and meters, backups and reports of"
       "every known unit) and relvo-sim, a simulated unit for trying things out"
       "without hardware.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RELVO_MAINTAINER}")
# A package without a maintainer is refused when it is made, with a word on how to name one.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_checks.cmake)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(RELVO_HOMEPAGE_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${RELVO_HOMEPAGE_URL})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
