# Plants one include at a time into a file checked as if it were a room's
# own, against the rooms' checks as the build configured them, and sees the
# check refuse what goes against the arrows of ARCHITECTURE.md and take
# what goes with them.
#
#   cmake -DROOMS=<build>/rooms -DCHECK=<cmake/CheckRoomIncludes.cmake> -DWORK=<folder> -P roomarrows.cmake
cmake_minimum_required(VERSION 3.22)

# Each case: the room's target, the planted include, and whether the check
# takes it.
set(cases
  # The core: lang <- util <- project <- apk, device, editing.
  "quillora_lang|\"util/paths.h\"|refused"
  "quillora_lang|<QImage>|refused"
  "quillora_util|\"lang/messageids.h\"|taken"
  "quillora_util|\"project/wallpaper.h\"|refused"
  "quillora_project|\"util/paths.h\"|taken"
  "quillora_project|\"apk/publish.h\"|refused"
  "quillora_lang|<QTcpSocket>|refused"
  "quillora_apk|\"project/wallpaper.h\"|taken"
  "quillora_apk|\"device/adbtool.h\"|refused"
  "quillora_device|\"editing/imageops.h\"|refused"
  "quillora_editing|\"apk/publish.h\"|refused"
  "quillora_editing|\"editing/ui/photoeditor.h\"|refused"
  "quillora-build|\"apk/publish.h\"|taken"
  "quillora-build|\"widgets/icons.h\"|refused"
  # No widget in the core.
  "quillora_util|<QWidget>|refused"
  "quillora_apk|<QtWidgets/QLabel>|refused"
  "quillora_editing|<QtWidgets>|refused"
  # The windows: project, lang/ui <- widgets <- editing/ui, device/ui <- shell.
  "quillora_lang_ui|<QWidget>|taken"
  "quillora_lang_ui|\"widgets/icons.h\"|refused"
  "quillora_widgets|\"project/wallpapergeometry.h\"|taken"
  "quillora_widgets|\"lang/ui/formtranslator.h\"|taken"
  "quillora_widgets|\"apk/publish.h\"|refused"
  "quillora_widgets|\"device/adbtool.h\"|refused"
  "quillora_widgets|\"editing/ui/photoeditor.h\"|refused"
  "quillora_widgets|\"shell/mainwindow.h\"|refused"
  "quillora_editing_ui|\"widgets/imageview.h\"|taken"
  "quillora_editing_ui|\"editing/imageadjust.h\"|taken"
  "quillora_editing_ui|\"device/ui/nophonedialog.h\"|refused"
  "quillora_device_ui|\"device/adbtool.h\"|taken"
  "quillora_device_ui|\"editing/ui/photoeditor.h\"|refused"
  "quillora_device_ui|\"apk/publish.h\"|refused"
  "quillora_shell|\"editing/ui/photoeditor.h\"|taken"
  "quillora_shell|\"device/ui/nophonedialog.h\"|taken"
  "quillora_shell|\"apk/defaultpublish.h\"|taken"
  # A path that climbs out is refused even where the room it reaches is not.
  "quillora_shell|\"../apk/publish.h\"|refused")

set(failures)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 target)
  list(GET fields 1 include)
  list(GET fields 2 expected)
  if(NOT EXISTS ${ROOMS}/${target}.cmake)
    list(APPEND failures "${target}: no room of that name was configured")
    continue()
  endif()
  set(planted ${WORK}/planted.cpp)
  file(WRITE ${planted} "#include ${include}\n")
  file(REMOVE ${WORK}/stamp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCONFIG=${ROOMS}/${target}.cmake -DSTAMP=${WORK}/stamp
                          -DFILES=${planted} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(got taken)
  else()
    set(got refused)
  endif()
  if(NOT got STREQUAL expected)
    list(APPEND failures "${target} including ${include}: ${got}, should be ${expected}\n${output}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
