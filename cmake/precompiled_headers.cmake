# Precompiled headers for the heavy headers that every file of a target
# includes: the test framework in the tests, Qt's widgets in the window, with
# the standard headers most files use. They only make the build faster; a
# header that only some files of a target include is left out, since it would
# make the others slower (CLI11 and the JSON library in the command-line tool).
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which also shows a
# file that forgot an include.
set(vardeck_std_headers <algorithm> <cstdint> <filesystem> <functional> <map> <memory> <optional>
    <set> <string> <string_view> <vector>)
set(vardeck_qt_headers <QAction> <QApplication> <QFileDialog> <QLabel> <QListWidget> <QMainWindow>
    <QMenu> <QMenuBar> <QMessageBox> <QStatusBar> <QString> <QWidget>)

if(TARGET vardeck_app)
  target_precompile_headers(vardeck_app PRIVATE ${vardeck_qt_headers} ${vardeck_std_headers})
endif()

if(TARGET vardeck_test_support)
  # The suites of the core are compiled alike, so they share one.
  target_precompile_headers(vardeck_test_support PRIVATE <gtest/gtest.h> ${vardeck_std_headers})
  foreach(suite platform db files deletion inspect sample reliability)
    if(TARGET ${suite}_tests)
      target_precompile_headers(${suite}_tests REUSE_FROM vardeck_test_support)
    endif()
  endforeach()
  if(TARGET cli_tests)
    target_precompile_headers(cli_tests PRIVATE <gtest/gtest.h> ${vardeck_std_headers})
  endif()
  if(TARGET app_tests)
    target_precompile_headers(app_tests PRIVATE <gtest/gtest.h> ${vardeck_qt_headers} ${vardeck_std_headers})
  endif()
endif()
