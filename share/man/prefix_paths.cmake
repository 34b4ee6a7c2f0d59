# SPDX-License-Identifier: MIT
# Puts the install prefix's folders into a man page that help_page.cmake
# made: @EXAMPLES_DIR@ and @DOC_DIR@ become the examples' and the
# documents' folders under PREFIX, in roff. Run with cmake -P and
#   -DPAGE= -DOUTPUT= -DPREFIX= -DDATADIR= (relative to PREFIX, or absolute)
cmake_minimum_required(VERSION 3.22)
cmake_path(ABSOLUTE_PATH DATADIR BASE_DIRECTORY "${PREFIX}" NORMALIZE OUTPUT_VARIABLE data)
# In roff: a hyphen is \-, and a long path may break after a slash (\:).
string(REPLACE "-" "\\-" data "${data}")
string(REPLACE "/" "/\\:" data "${data}")
set(EXAMPLES_DIR "${data}/vexorbia/examples")
set(DOC_DIR "${data}/doc/vexorbia")
configure_file("${PAGE}" "${OUTPUT}" @ONLY)
