# The demo's data files as the build names them: what the generators make and the install
# copies, and build/data-files.txt, the list the release scripts ship a data folder by (the
# folder may hold other files too: the player's saved frames, a maker's sources). The program's
# own list is demoDataFiles in demo_assets.h; data_files_test holds the two together.
set(DEMO_MESH_FILES b2.ebr box.ebr hisphere.ebr ledd.ebr zkube.ebr smult.ebr okube.ebr)
set(DEMO_TEXTURE_FILES current2.jpg red.png brvnet01.png star.png blue.jpg texture.jpg
    brvbth02.PNG macgyver.jpg tvshop.jpg)
set(DEMO_MUSIC_FILE long.ogg)
set(DEMO_DATA_FILES ${DEMO_MESH_FILES} ${DEMO_TEXTURE_FILES} ${DEMO_MUSIC_FILE})
list(JOIN DEMO_DATA_FILES "\n" data_file_lines)
file(WRITE ${CMAKE_BINARY_DIR}/data-files.txt "${data_file_lines}\n")
