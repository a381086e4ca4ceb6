# Data the executable carries: the translation catalogues, the two built-in song collections and
# the logo.
# Each set becomes a generated lookup in a raw namespace; Source/i18n/EmbeddedResources wraps it
# with exact name matching (the generated lookup compares 32-bit hashes only).

set (QP_CATALOGUE_CODES
     ar be bg bs ca cs cy da de el en es et eu fi ga gl hr hu id is it ja lb lt lv mk mt nb nl
     pl pt ro ru sk sl sq sr sv th tl tr uk vi zh-Hant)

set (QP_CATALOGUE_FILES)
foreach (code IN LISTS QP_CATALOGUE_CODES)
    list (APPEND QP_CATALOGUE_FILES ${CMAKE_SOURCE_DIR}/Resources/i18n/${code}.json)
endforeach ()

set (QP_COURSE_SONG_FILES
     01-StartWithMiddleC.luam 02-ChordOfCMajor.luam 03-UpAndDown.luam 04-ClairDeLaLune.luam
     05-ChordOfFMajor.luam 06-DownAndUp.luam 07-IntervalsRightHand.luam 08-IntervalsLeftHand.luam)
list (TRANSFORM QP_COURSE_SONG_FILES PREPEND ${CMAKE_SOURCE_DIR}/Resources/songs/course/)

set (QP_TRADITIONAL_SONG_FILES
     02-LavendersBlue.luam 03-SkipToMyLou.luam 04-FrereJacques.luam 05-ScarboroughFair.luam
     06-Greensleeves.luam 07-AmazingGrace.luam)
list (TRANSFORM QP_TRADITIONAL_SONG_FILES PREPEND ${CMAKE_SOURCE_DIR}/Resources/songs/traditional/)

# The program's logo, drawn by tools/logo.
set (QP_IMAGE_FILES ${CMAKE_SOURCE_DIR}/Resources/images/QuenbrelLogo.png)

juce_add_binary_data (qp_translations_data
    NAMESPACE TranslationsDataRaw HEADER_NAME TranslationsDataRaw.h SOURCES ${QP_CATALOGUE_FILES})
juce_add_binary_data (qp_course_songs_data
    NAMESPACE CourseSongsDataRaw HEADER_NAME CourseSongsDataRaw.h SOURCES ${QP_COURSE_SONG_FILES})
juce_add_binary_data (qp_traditional_songs_data
    NAMESPACE TraditionalSongsDataRaw HEADER_NAME TraditionalSongsDataRaw.h SOURCES ${QP_TRADITIONAL_SONG_FILES})
juce_add_binary_data (qp_images_data
    NAMESPACE ImagesDataRaw HEADER_NAME ImagesDataRaw.h SOURCES ${QP_IMAGE_FILES})

foreach (t qp_translations_data qp_course_songs_data qp_traditional_songs_data qp_images_data)
    set_target_properties (${t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach ()

# The generator's rule depends only on the list of file names: make it depend on the files
# themselves too, so an edited catalogue or song is embedded again by an incremental build.
function (qp_embed_on_change target)
    add_custom_command (OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp"
                        APPEND DEPENDS ${ARGN})
endfunction ()
qp_embed_on_change (qp_translations_data ${QP_CATALOGUE_FILES})
qp_embed_on_change (qp_course_songs_data ${QP_COURSE_SONG_FILES})
qp_embed_on_change (qp_traditional_songs_data ${QP_TRADITIONAL_SONG_FILES})
qp_embed_on_change (qp_images_data ${QP_IMAGE_FILES})
