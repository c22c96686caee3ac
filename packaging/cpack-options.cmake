# SPDX-License-Identifier: MIT
# Read by cpack once per package it makes (CPACK_PROJECT_CONFIG_FILE): tells the install scripts,
# which cpack runs into a staging folder, that they install for a package, not onto this machine.
set(ENV{QUILLMARK_CPACK_GENERATOR} "${CPACK_GENERATOR}")
