# Read by cpack before it makes a package: a Debian package names its maintainer, which only the packager knows.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
    message(FATAL_ERROR "The package needs a maintainer: configure with -DRELVO_MAINTAINER=\"Name <address>\" "
                        "(scripts/package takes RELVO_MAINTAINER, or DEBFULLNAME and DEBEMAIL, from the environment).")
endif()
