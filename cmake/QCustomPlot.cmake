# QCustomPlot, the plotting widget of the plot window and the profile
# calculator, as the target QCustomPlot. On Linux it is Debian's Qt 6 build
# (libqcustomplot-dev). For Windows nobody ships one: scripts/build-windows
# fetches Debian's qcustomplot source package and names its folder in
# DRAVOLT_QCUSTOMPLOT_SOURCE, and the one source file is compiled here
# against the mingw Qt.
set(DRAVOLT_QCUSTOMPLOT_SOURCE "" CACHE PATH "Folder of qcustomplot.cpp/.h to compile in (Windows)")
if(DRAVOLT_QCUSTOMPLOT_SOURCE)
  add_library(QCustomPlot STATIC ${DRAVOLT_QCUSTOMPLOT_SOURCE}/qcustomplot.cpp)
  target_include_directories(QCustomPlot SYSTEM PUBLIC ${DRAVOLT_QCUSTOMPLOT_SOURCE})
  target_link_libraries(QCustomPlot PUBLIC Qt6::Widgets Qt6::PrintSupport)
  # Someone else's code: its warnings are not ours to fail on.
  target_compile_options(QCustomPlot PRIVATE -w)
  set_target_properties(QCustomPlot PROPERTIES AUTOMOC ON)
else()
  find_package(QCustomPlotQt6 REQUIRED)
  add_library(QCustomPlot ALIAS QCustomPlotQt6::QCustomPlotQt6)
endif()
