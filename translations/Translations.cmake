# The English face of the window: translations/quorvel_en.ts holds an English
# text for every caption of the window and its dialogs, whose designed
# (source) texts are Chinese. lrelease compiles it at build time into
# quorvel_en.qm, built into the program as the resource :/i18n/quorvel_en.qm,
# so nothing extra is installed.
#
# After a caption is added or changed, bring the .ts up to date with
#   cmake --build <build folder> --target update_translations
# and give every new entry its English text (Qt Linguist, or by hand). The
# test translations.complete fails while a caption has none.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

# Every folder whose code or forms show captions.
file(GLOB_RECURSE QUORVEL_CAPTION_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/ui/*.cpp ${PROJECT_SOURCE_DIR}/ui/*.h ${PROJECT_SOURCE_DIR}/ui/*.ui
  ${PROJECT_SOURCE_DIR}/settings/*.cpp ${PROJECT_SOURCE_DIR}/settings/*.h ${PROJECT_SOURCE_DIR}/settings/*.ui
  ${PROJECT_SOURCE_DIR}/actions/*.cpp ${PROJECT_SOURCE_DIR}/actions/*.h ${PROJECT_SOURCE_DIR}/actions/*.ui
  ${PROJECT_SOURCE_DIR}/results/*.cpp ${PROJECT_SOURCE_DIR}/results/*.h
  ${PROJECT_SOURCE_DIR}/export/*.cpp ${PROJECT_SOURCE_DIR}/export/*.h ${PROJECT_SOURCE_DIR}/export/*.ui
  ${PROJECT_SOURCE_DIR}/common/*.cpp ${PROJECT_SOURCE_DIR}/common/*.h)
set(QUORVEL_TS_FILE ${CMAKE_CURRENT_LIST_DIR}/quorvel_en.ts)
# No line numbers in the .ts, so that moving code does not touch it.
set(QUORVEL_LUPDATE_OPTIONS -locations none -no-obsolete -source-language zh_CN -target-language en)

# The translation goes into `target`, the library that installs it.
function(quorvel_add_translations target)
  qt_add_translations(${target}
    TS_FILES ${QUORVEL_TS_FILE}
    SOURCES ${QUORVEL_CAPTION_SOURCES}
    RESOURCE_PREFIX /i18n
    LUPDATE_OPTIONS ${QUORVEL_LUPDATE_OPTIONS})
  # The same list for the completeness test, which runs lupdate on a copy.
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/translations/caption-sources.txt
    CONTENT "$<JOIN:${QUORVEL_CAPTION_SOURCES},\n>\n")
endfunction()
