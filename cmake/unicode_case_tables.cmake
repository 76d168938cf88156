# The lower-casing tables of src/app/platform/unicode_case_tables.h,
# generated from the Unicode Character Database (Debian's unicode-data
# package) by a script that runs on the build host, so a cross build carries
# the same tables as a native one. Sets UNICODE_CASE_TABLES to the generated
# source, which lives in the build folder only.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ORINDEL_UCD_DIR /usr/share/unicode CACHE PATH "Folder of the Unicode Character Database files")
set(ORINDEL_UCD_FILES UnicodeData.txt SpecialCasing.txt DerivedCoreProperties.txt)
foreach(ucd_file ${ORINDEL_UCD_FILES})
  if(NOT EXISTS ${ORINDEL_UCD_DIR}/${ucd_file})
    message(FATAL_ERROR "${ORINDEL_UCD_DIR}/${ucd_file} is missing: install Debian's unicode-data package "
                        "(scripts/setup), or set ORINDEL_UCD_DIR to a folder that holds UnicodeData.txt, "
                        "SpecialCasing.txt and DerivedCoreProperties.txt")
  endif()
endforeach()
list(TRANSFORM ORINDEL_UCD_FILES PREPEND ${ORINDEL_UCD_DIR}/)
set(UNICODE_CASE_TABLES ${PROJECT_BINARY_DIR}/generated/unicode_case_tables.cpp)
add_custom_command(
  OUTPUT ${UNICODE_CASE_TABLES}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate_unicode_case_tables.py
          ${ORINDEL_UCD_DIR} ${UNICODE_CASE_TABLES}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/generate_unicode_case_tables.py ${ORINDEL_UCD_FILES}
  COMMENT "Generating the Unicode case tables from ${ORINDEL_UCD_DIR}"
  VERBATIM)
